// The other side of the X session in the end-to-end tests, doing what a
// desktop would do to the program:
//   kvx_x_peer close WINDOW      asks a window to close, as a window manager's
//                                close box or Alt+F4 does (WM_DELETE_WINDOW)
//   kvx_x_peer keeper LOGFILE    a clipboard manager: when a program leaving the
//                                session offers its clipboard (SAVE_TARGETS), it
//                                takes the text over, serves it from then on and
//                                appends each text it was handed to LOGFILE
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;

// xcb allocates replies, errors and events with malloc, so they must be released with free, not
// delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the server's reply, one round trip per name. The 0 tells the server to create the atom
// if it does not exist yet; a failed request gives kNoAtom.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : kNoAtom;
}

// Waits for the server to take the event: a server drops what a client sent
// just before it hung up, unless the client waited.
bool Send(xcb_connection_t* connection, xcb_window_t to, const void* event) {
    // Checking the request is what makes the wait: it returns null once the server has accepted
    // the event, or the error if it refused.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_send_event_checked(connection, 0, to, XCB_EVENT_MASK_NO_EVENT, static_cast<const char*>(event))));
    if (error) std::fprintf(stderr, "kvx_x_peer: the X server refused an event (error %d)\n", error->error_code);
    return !error;
}

// Gives the program's exit status: 0 when the server took the event, 1 when it refused. It does
// not wait to see whether the window really closes.
int CloseWindow(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the server treat the data as 32-bit values: the protocol's atom first, then
    // the time.
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    return Send(connection, window, &message) ? 0 : 1;
}

// KeepClipboard fills these by position, so the order here must match the order of its Atom calls.
// The last one, kept, names the property on the keeper's own window where the clipboard text is
// delivered.
struct Atoms {
    xcb_atom_t clipboard, manager, saveTargets, targets, utf8, text, kept;
};

// Answers a selection request. The time, selection and target are copied from the request so the
// requestor can match the answer to it. The property says where the data lies, or is none for a
// refusal; data must be written there before this call, since the requestor reads it on receiving
// the event.
void Notify(xcb_connection_t* connection, const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    Send(connection, request.requestor, &notify);
}

// Hands the kept text to a program that pastes it.
void Serve(xcb_connection_t* connection, const Atoms& atoms, const xcb_selection_request_event_t& request,
           const std::string& text) {
    // Older clients may name no property; by convention the target's atom then serves as the
    // property name.
    const xcb_atom_t property = request.property == kNoAtom ? request.target : request.property;
    if (request.target == atoms.targets) {
        // The list goes out as 32-bit items with a count of 4, which must change along with the
        // list.
        const xcb_atom_t offered[] = {atoms.targets, atoms.utf8, XCB_ATOM_STRING, atoms.text};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 4,
                            offered);
    } else if (request.target == atoms.utf8 || request.target == XCB_ATOM_STRING || request.target == atoms.text) {
        // The same bytes go out under whichever of the three text types was asked for, with no
        // conversion. Format 8 makes the length a count of bytes.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    } else {
        Notify(connection, request, XCB_ATOM_NONE);
        return;
    }
    Notify(connection, request, property);
}

// Reads at most 4 MiB, as the limit of 1 << 20 counts units of four bytes. The 1 after the
// connection has the server delete the property once it has been read to its end. A failed request
// gives an empty string.
std::string TakeProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr));
    if (!reply) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// Runs until the connection ends, when waiting for an event gives null. A save spans two events:
// the SAVE_TARGETS request makes the keeper ask the clipboard's owner for its text, and the notify
// that follows brings the text and releases the waiting program. Between them saving and
// saveWaiting carry the state; holding says whether kept may be served.
int KeepClipboard(xcb_connection_t* connection, const xcb_screen_t& screen, const char* logFile) {
    const Atoms atoms{Atom(connection, "CLIPBOARD"),    Atom(connection, "CLIPBOARD_MANAGER"),
                      Atom(connection, "SAVE_TARGETS"), Atom(connection, "TARGETS"),
                      Atom(connection, "UTF8_STRING"),  Atom(connection, "TEXT"),
                      Atom(connection, "KVX_KEPT")};
    const xcb_window_t window = xcb_generate_id(connection);
    // The window is never mapped; it exists to own selections and to receive the text as a
    // property.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen.root_visual, 0, nullptr);
    xcb_set_selection_owner(connection, window, atoms.manager, XCB_CURRENT_TIME);
    // Requests wait in a buffer, so without the flush "ready" could be printed while the claim to
    // the manager selection is still unsent.
    xcb_flush(connection);

    std::string kept;
    bool holding = false;
    xcb_selection_request_event_t saving{};  // the program waiting for its SAVE_TARGETS answer
    bool saveWaiting = false;
    std::printf("ready\n");
    // Output to a pipe is buffered, so a test waiting for "ready" would not see it without this.
    std::fflush(stdout);
    while (const Reply<xcb_generic_event_t> event{xcb_wait_for_event(connection)}) {
        // The top bit marks events made by a client's send request, as selection answers are; left
        // in, it would keep them from matching any case.
        switch (event->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST: {
                const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
                // One save at a time: a second SAVE_TARGETS during a save falls through to the
                // last branch and is refused.
                if (request.selection == atoms.manager && request.target == atoms.saveTargets && !saveWaiting) {
                    // Copied because the event is freed at the end of this pass, while the answer
                    // goes out in a later one.
                    saving = request;
                    saveWaiting = true;
                    xcb_convert_selection(connection, window, atoms.clipboard, atoms.utf8, atoms.kept, request.time);
                    xcb_flush(connection);
                } else if (request.selection == atoms.clipboard && holding) {
                    Serve(connection, atoms, request, kept);
                } else {
                    Notify(connection, request, XCB_ATOM_NONE);
                }
                break;
            }
            case XCB_SELECTION_NOTIFY: {
                const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
                if (!saveWaiting || notify.selection != atoms.clipboard) break;
                // No property means that the clipboard has no owner or that its owner could not
                // give UTF-8 text.
                const bool got = notify.property != XCB_ATOM_NONE;
                kept = got ? TakeProperty(connection, window, atoms.kept) : std::string();
                if (FILE* log = std::fopen(logFile, "a")) {
                    std::fprintf(log, "%s\n", got ? kept.c_str() : "(nothing)");
                    std::fclose(log);
                }
                holding = got;
                // The clipboard is claimed before the waiting program is answered, because that
                // program may exit as soon as it hears back and its own claim would go with it.
                if (got) xcb_set_selection_owner(connection, window, atoms.clipboard, XCB_CURRENT_TIME);
                Notify(connection, saving, got ? saving.property : kNoAtom);
                saveWaiting = false;
                break;
            }
            case XCB_SELECTION_CLEAR: {
                const auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event.get());
                // Another program has copied something, so pastes are now its to answer. Losing
                // the manager selection instead leaves the kept text in service.
                if (clear.selection == atoms.clipboard) holding = false;
                break;
            }
            default:
                break;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kvx_x_peer close WINDOW | kvx_x_peer keeper LOGFILE\n", stderr);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect gives a connection object even when it fails, so the failure has to be asked
    // for.
    if (xcb_connection_has_error(connection)) {
        std::fputs("kvx_x_peer: cannot reach the X server\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screens can be reached only by stepping through them: a display ending in .1 gives
    // screenNumber 1 and takes one step.
    for (int skip = 0; skip < screenNumber; ++skip) xcb_screen_next(&screens);
    const std::string command = argv[1];
    // An unknown command leaves this at 2, the same status as a wrong number of arguments.
    int status = 2;
    // Base 0 lets WINDOW be given in decimal or as hexadecimal with 0x.
    if (command == "close")
        status = CloseWindow(connection, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
    else if (command == "keeper")
        status = KeepClipboard(connection, *screens.data, argv[2]);
    xcb_disconnect(connection);
    return status;
}
