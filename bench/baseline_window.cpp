// The floor the Windows program's start-up is measured against: the least a
// Qt Widgets program does to put a window on the screen, built the same way
// (static Qt and runtime, the same platform and style plugins, stripped).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Korvane Riruz baseline window");
    window.resize(1280, 720);
    window.show();
    return QApplication::exec();
}
