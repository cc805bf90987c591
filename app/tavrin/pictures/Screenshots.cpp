#include "app/tavrin/pictures/Screenshots.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdlib>
#include <filesystem>

#include "app/tavrin/window/GuiIde.h"
#include "app/tavrin/window/SourceView.h"
#include "host/Ide.h"
#include "host/IdeUi.h"
#include "rtl/Application.h"
#include "rtl/FormDriver.h"
#include "rtl/Forms.h"
#include "rtl/Menus.h"
#include "rtl/ShortCut.h"

namespace {
// Qt needs its arguments for as long as the application lives.
int QtArgc = 1;
char QtProgramName[] = "tavrin";
char* QtArgv[] = {QtProgramName, nullptr};
}  // namespace

int SaveGuiScreenshots(TIde& Ide, const std::string& Project, const std::string& Folder, std::ostream& Err) {
  // Pictures that do not depend on the desktop they are made on.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int Status = 0;
  {
    QApplication App(QtArgc, QtArgv);
    App.setStyle(QStyleFactory::create("Fusion"));
    App.setFont(QFont("DejaVu Sans", 9));
    TGuiIde Window(Ide);
    // Nobody is there to close a message box: errors go to Err and fail the run.
    Application->SetReporter([&](const std::string& Title, const std::string& Message) {
      Err << "tavrin: " << Title << ": " << Message << std::endl;
      Status = 1;
    });
    Window.show();
    Window.OpenAtStart(Project);
    const auto Save = [&](QWidget& W, const std::string& Name) {
      const std::string File = (std::filesystem::path(Folder) / (Name + ".png")).string();
      if (!W.grab().save(QString::fromStdString(File), "PNG")) {
        std::error_code Ignored;
        Err << "tavrin: Cannot write the picture \"" << File << "\"."
            << (std::filesystem::is_directory(Folder, Ignored) ? "" : " Its folder does not exist.") << std::endl;
        Status = 1;
      }
    };
    Save(Window, "MainWindow");
    // Each dialog is drawn as it opens, then left: the Warnings dialog by About, the About
    // dialog by Esc, then the Warnings dialog by Esc.
    Window.Driver().OnShown = [&](TQtFormWindow& Dialog) {
      Save(Dialog, Dialog.Form().Name());
      if (Dialog.Form().Name() == "WarnngForm") Dialog.Feed(TInputEvent::KeyPress('A', scAlt));
      Dialog.Feed(TInputEvent::KeyPress(vkEscape));
    };
    TMenuItem* Warnings = Ide.MainWindow()->FindMenuItem("Project/Warnings...");
    if (!Warnings) {
      Err << "tavrin: The main menu has no Project > Warnings... (is the package loaded?)" << std::endl;
      Status = 1;
    } else {
      Application->Idle();
      Warnings->Click();
    }
    Window.Driver().OnShown = nullptr;
    // The source view at the platform symbol's warning, after a build.
    if (Status == 0 && Ide.Compile(ctBuild)) {
      Window.UpdateView();
      if (Window.ShowSourceOf("(5044)")) {
        QApplication::processEvents();  // laid out before it is grabbed
        Save(Window.SourceView(), "SourceView");
      } else {
        Err << "tavrin: The build's messages name no place for the source view" << std::endl;
        Status = 1;
      }
    }
  }
  return ShutdownReporting(Ide, Err) ? Status : 1;
}
