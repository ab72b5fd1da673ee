#include "WipeText.h"

#include "WipeString.h"

namespace kvx {

void WipeText(QString& text) {
    if (text.isDetached()) WipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text = QString();
}

void WipeSharedText(const QString& text) {
    const QString::DataPointer& held = text.data_ptr();
    if (held.constAllocatedCapacity() == 0) return;  // not on the heap: a literal or raw data
    char16_t* start = const_cast<char16_t*>(held.data()) - held.freeSpaceAtBegin();
    WipeBytes(start, static_cast<std::size_t>(held.constAllocatedCapacity()) * sizeof(char16_t));
}

}  // namespace kvx
