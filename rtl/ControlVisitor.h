// What a driver does with each kind of control. A control calls the Visit of its own class
// (TControl::Accept), so a driver needs no casts; and since every Visit is pure, a new kind of
// control added here makes the compiler name each driver that does not handle it yet.
#pragma once

class TControl;
class TWinControl;
class TLabel;
class TButton;
class TCheckListBox;
class TEdit;

class IControlVisitor {
public:
  virtual void Visit(const TLabel& Label) = 0;
  virtual void Visit(const TButton& Button) = 0;
  virtual void Visit(const TCheckListBox& List) = 0;
  virtual void Visit(const TEdit& Edit) = 0;
  // A windowed control of no kind of its own: a group that may hold controls.
  virtual void Visit(const TWinControl& Group) = 0;
  // A control of no kind of its own.
  virtual void Visit(const TControl& Control) = 0;

protected:
  ~IControlVisitor() = default;
};
