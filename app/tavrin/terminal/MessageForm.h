// Message boxes: a caption, a text and a row of buttons, shown modally by the current driver.
#pragma once

#include <string>
#include <vector>

#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

struct TMessageChoice {
  std::string Caption;  // with its accelerator: "&Yes"
  int Result = mrOk;
};

class TMessageForm : public TForm {
public:
  // Sized to the text, which wraps at about 64 characters; the first button is the default,
  // the one whose result is mrCancel (or the only one) the cancel button.
  TMessageForm(TComponent* AOwner, const std::string& Title, const std::string& Text,
               const std::vector<TMessageChoice>& Choices);

  TLabel* Message = nullptr;
  std::vector<TButton*> Buttons;
};

// Shows a message box and returns the chosen result (mrCancel for Esc or the close box when
// no button is the cancel button). No choices give one OK button.
int ShowMessageBox(const std::string& Title, const std::string& Text, const std::vector<TMessageChoice>& Choices = {});
