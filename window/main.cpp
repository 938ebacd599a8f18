#include <QApplication>
#include <QIcon>
#include <optional>
#include <string>

#include "window/tform1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/varnok.xpm")));
    // QApplication has taken its own options out of argv; what is left is the path to open,
    // kept byte for byte as the system names it.
    std::optional<std::string> path;
    if (argc > 1)
        path = argv[1];
    TForm1 form;
    form.show();
    form.OpenAtStart(path);
    return QApplication::exec();
}
