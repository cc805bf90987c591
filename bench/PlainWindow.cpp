// The floor the window's start-up is measured against: a Qt Widgets main window with a menu bar
// and a list of text, nothing else, ready (and timed) as the IDE's window is: with
// TAVRIN_WINDOW_READY=quit the first idle after show() writes "ready <ns>" (the wall clock in
// nanoseconds) and ends the program, as app/tavrin/window/ReadyLine.h does for the IDE.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QMainWindow Window;
  Window.setWindowTitle("Plain window");
  QMenu* File = Window.menuBar()->addMenu("&File");
  QObject::connect(File->addAction("E&xit"), &QAction::triggered, &Window, &QMainWindow::close);
  auto* List = new QListWidget(&Window);
  List->addItems({"first line", "second line", "third line"});
  Window.setCentralWidget(List);
  Window.resize(760, 480);
  Window.show();
  const char* Mode = std::getenv("TAVRIN_WINDOW_READY");
  if (Mode && *Mode)
    QTimer::singleShot(0, &Window, [Quit = std::string(Mode) == "quit"] {
      timespec Now{};
      clock_gettime(CLOCK_REALTIME, &Now);
      const std::string Line =
          "ready " + std::to_string(static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec) + "\n";
      const ssize_t Ignored = write(STDOUT_FILENO, Line.data(), Line.size());
      (void)Ignored;
      if (Quit) QApplication::quit();
    });
  return App.exec();
}
