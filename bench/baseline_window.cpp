// The floor the program's start-up is measured against: the least a Qt
// Widgets program does to put a window on the screen, built the same way (on
// Windows: static Qt and runtime, the same platform and style plugins,
// stripped). It reports its first paint as the program does. With --text it
// also shows one line of text, so that the cost of the fonts alone shows.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "Widgets.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Korvane Riruz baseline window");
    window.resize(1280, 720);
    QLabel line(QStringLiteral("KORVANE RIRUZ VERSION"), &window);
    line.setVisible(QApplication::arguments().contains(QStringLiteral("--text")));
    window.show();
    kvx::ReportFirstPaintIfAsked(&window);
    return QApplication::exec();
}
