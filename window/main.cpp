/*
 * Answers help, version and unknown options on the standard streams before any Qt object exists,
 * so these need no display; otherwise it shows the window and runs the event loop until that ends.
 */
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <iostream>

#include "window/command_line.h"
#include "window/interface_language.h"
#include "window/tform1.h"

int main(int argc, char* argv[]) {
    varnok::CommandLine commandLine = varnok::ReadCommandLine(argc, argv);
    switch (commandLine.request) {
        case varnok::CommandLine::Request::Help:
            std::cout << varnok::Usage();
            return 0;
        case varnok::CommandLine::Request::Version:
            std::cout << "varnok " VARNOK_VERSION "\n";
            return 0;
        case varnok::CommandLine::Request::Unknown:
            std::cerr << "varnok: unknown option \"" << commandLine.unknown << "\"\n"
                      << varnok::Usage();
            return 2;
        case varnok::CommandLine::Request::OpenWindow:
            break;
    }
    // Qt sees its own options alone: a path after "--" may look like one of them. The path is
    // kept byte for byte as the system names it.
    int qtArgc = static_cast<int>(commandLine.qtArguments.size());
    // The closing null follows argv's convention; added after the size was taken, it is not
    // counted in qtArgc.
    commandLine.qtArguments.push_back(nullptr);
    // QApplication keeps referring to qtArgc and the pointer array, so both must outlive it, and
    // qtArguments must not grow from here on.
    QApplication application(qtArgc, commandLine.qtArguments.data());
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/varnok.xpm")));
    varnok::SetInterfaceLanguage(QLocale::system());
    TForm1 form;
    form.show();
    form.OpenAtStart(commandLine.path);
    return QApplication::exec();
}
