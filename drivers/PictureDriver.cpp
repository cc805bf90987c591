/*
 * Hands each shown form to the inner driver, then draws it if its name is new.
 */
#include "drivers/PictureDriver.h"

#include "drivers/SvgSnapshot.h"
#include "rtl/Forms.h"

void TPictureDriver::Shown(TCustomForm& Form) {
  FInner.Shown(Form);
  if (!FDrawn.insert(Form.Name()).second) return;
  SaveFormSvg(Form, (FFolder.empty() || FFolder.back() == '/' ? FFolder : FFolder + "/") + Form.Name() + ".svg");
}
