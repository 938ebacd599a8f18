#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <iostream>

#include "viewer/command_line.h"
#include "viewer/worker_threads.h"
#include "window/qt/interface_language.h"
#include "window/qt/tform1.h"

int main(int argc, char* argv[]) {
    varnok::CommandLine commandLine =
        varnok::ReadCommandLine(argc, argv, varnok::WindowToolkit::Qt);
    if (const auto reply = varnok::ReplyInsteadOfWindow(commandLine, varnok::WindowToolkit::Qt)) {
        (reply->isError ? std::cerr : std::cout) << reply->text;
        return reply->exitCode;
    }
    // Qt sees its own options alone: a path after "--" may look like one of them. The path is
    // kept byte for byte as the system names it.
    int qtArgc = static_cast<int>(commandLine.toolkitArguments.size());
    commandLine.toolkitArguments.push_back(nullptr);
    QApplication application(qtArgc, commandLine.toolkitArguments.data());
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/varnok.xpm")));
    varnok::SetInterfaceLanguage(QLocale::system());
    int status = 0;
    {
        TForm1 form;
        form.show();
        form.OpenAtStart(commandLine.path);
        status = QApplication::exec();
    }
    return varnok::StatusOnceWorkerThreadsEnd(status);
}
