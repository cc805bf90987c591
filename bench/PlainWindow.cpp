// The floor the window's start-up is measured against: a Qt Widgets main window with a menu bar
// and a list of text, nothing else, ready (and timed) the same way as the IDE's window.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/tavrin/window/ReadyLine.h"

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
  const TReadyMode Mode = ReadyMode();
  if (Mode != rmSilent)
    QTimer::singleShot(0, &Window, [Mode] {
      SayReadyLine("ready");
      if (Mode == rmQuit) QApplication::quit();
    });
  return App.exec();
}
