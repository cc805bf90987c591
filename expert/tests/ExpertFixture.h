// A running IDE without packages, a project in a temporary folder, and the package's
// start-up object created as IDERegister creates it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "expert/NoWarnCmd.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "testsupport/ComponentTestSupport.h"
#include "testsupport/TestSupport.h"

class TExpertTest : public ::testing::Test {
protected:
  inline static const std::string DefaultHexPrefix = "$";
  void SetUp() override { HexDisplayPrefix = DefaultHexPrefix; }
  void TearDown() override {
    StopStartup();
    Ide.reset();
    Application->Terminate();
    HexDisplayPrefix = DefaultHexPrefix;
    DefOptions = TCompilerDefaults();
    DefProject = nullptr;
  }

  void StartIde(bool WithOptionsItem = true) {
    TIdeOptions O;
    O.WithOptionsItem = WithOptionsItem;
    Ide = std::make_unique<TIde>(O);
    Ide->Start();
  }

  // What IDERegister and the main window's announcement do.
  void StartPackage(bool WithOptionsItem = true) {
    StartIde(WithOptionsItem);
    IDERegister();
    RaiseReporting(MainFormCreated, "MainFormCreated", static_cast<TObject*>(Ide->MainWindow()));
  }

  // What unloading the package does.
  void StopStartup() { FreeAndNil(ProductStartup); }

  // A project on disk with the given .tof and .cfg, opened in the IDE.
  TProject* OpenProject(const std::string& Tof, const std::string& Cfg = "-Mobjfpc\r\n") {
    const std::string Main = Folder / "hello.tpr";
    WriteFile(Main, "program hello;\nbegin\nend.\n");
    if (!Tof.empty()) WriteFile(Folder / "hello.tof", Tof);
    if (!Cfg.empty()) WriteFile(Folder / "hello.cfg", Cfg);
    Ide->OpenProject(Main);
    return Ide->ActiveProject();
  }

  TTempFolder Folder;
  std::unique_ptr<TIde> Ide;
  TReportLog Reports;
};
