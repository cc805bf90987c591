// Pictures of forms as a user first sees them: each form, the first time it is shown, is drawn
// into FOLDER/<form name>.svg with the checks, focus and texts its caller gave it; everything
// else is passed on to another driver.
#pragma once

#include <set>
#include <string>

#include "rtl/FormDriver.h"

class TPictureDriver : public TFormDriver {
public:
  TPictureDriver(TFormDriver& Inner, std::string Folder) : FInner(Inner), FFolder(std::move(Folder)) {}

  // Draws a form not drawn before, replacing its picture whole; a picture that cannot be
  // written is an error naming the file.
  void Shown(TCustomForm& Form) override;
  TInputEvent NextInput(TCustomForm& Form) override { return FInner.NextInput(Form); }
  void Hidden(TCustomForm& Form) override { FInner.Hidden(Form); }

private:
  TFormDriver& FInner;
  std::string FFolder;
  std::set<std::string> FDrawn;
};
