#include <QApplication>
#include <QIcon>

#include "window/tform1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/varnok.xpm")));
    TForm1 form;
    form.show();
    return QApplication::exec();
}
