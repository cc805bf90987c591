// The IDE services a package sees. A package reaches the IDE only through what this header
// declares, always on the IDE's user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"

class TActionList;

// Bumped when a change here breaks packages built against an older header.
constexpr int HostApiVersion = 1;

// The six project warnings: deprecated, library and platform symbol; library, platform and
// deprecated unit.
constexpr std::size_t CompilerWarningCount = 6;

// Reference counting of host interfaces.
class IInterface {
public:
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;

protected:
  ~IInterface() = default;
};

// Holds one reference to a host interface and releases it on every exit.
template <class T>
class TInterfacePtr {
public:
  TInterfacePtr() noexcept = default;
  TInterfacePtr(T* P) noexcept : FPtr(P) {  // takes a new reference
    if (FPtr) FPtr->AddRef();
  }
  TInterfacePtr(const TInterfacePtr& O) noexcept : TInterfacePtr(O.FPtr) {}
  TInterfacePtr(TInterfacePtr&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
  TInterfacePtr& operator=(TInterfacePtr O) noexcept {
    std::swap(FPtr, O.FPtr);
    return *this;
  }
  ~TInterfacePtr() {
    if (FPtr) FPtr->Release();
  }
  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

private:
  T* FPtr = nullptr;
};

// The compiler's warning set in a project's option values: elements 0 to 103, element k being
// bit k mod 8 of byte k div 8. Element k present means warning k is reported. An element outside
// 0 to 103 is never a member, and including or excluding it changes nothing.
struct TWarningSet {
  static constexpr int Last = 103;
  std::array<std::uint8_t, 13> Bytes{};

  constexpr bool Has(int Element) const noexcept {
    return InRange(Element) && (Bytes[ByteOf(Element)] & Mask(Element)) != 0;
  }
  constexpr void Include(int Element) noexcept {
    if (InRange(Element)) Bytes[ByteOf(Element)] |= Mask(Element);
  }
  constexpr void Exclude(int Element) noexcept {
    if (InRange(Element)) Bytes[ByteOf(Element)] &= static_cast<std::uint8_t>(~Mask(Element));
  }
  friend bool operator==(const TWarningSet&, const TWarningSet&) = default;

private:
  static constexpr bool InRange(int Element) noexcept { return Element >= 0 && Element <= Last; }
  static constexpr std::size_t ByteOf(int Element) noexcept { return static_cast<std::size_t>(Element / 8); }
  static constexpr std::uint8_t Mask(int Element) noexcept { return static_cast<std::uint8_t>(1u << (Element % 8)); }
};

// A project's option values, read and written in place.
struct TOptionValues {
  TWarningSet WarningSet;
  int Optimization = 1;  // 0 to 3
  bool RangeChecks = false;
  bool Assertions = false;
  std::string SyntaxMode = "objfpc";
};

class IProjectOptions : public IInterface {};
class IProject : public IInterface {};

// The IDE's project object; packages hold it only as a pointer and pass it back.
class TProject;

enum TCompileType { ctMake, ctBuild };

// Operations on projects.
std::string ProjectFileName(IProject* Project);
TInterfacePtr<IProjectOptions> ProjectOptions(IProject* Project);
TInterfacePtr<IProjectOptions> ProjectOptions(TProject* Project);
TOptionValues& OptionValues(IProjectOptions* Options);
// The project has changed: clears its "up to date" flag, then sets its "modified" flag.
void MarkProjectModified(TProject* Project);

class TWorkspace {
public:
  // The project open in the IDE, or null.
  static TProject* ActiveProject();
};

// The default project (what the IDE compiles when it is given none), or null.
extern TProject* DefProject;

// The compiler's default options, read at each compile in the IDE.
struct TCompilerDefaults {
  // Deprecated, library and platform symbol; library, platform and deprecated unit. True:
  // the warning is reported.
  std::array<bool, CompilerWarningCount> WarningSwitches{true, true, true, true, true, true};
};
extern TCompilerDefaults DefOptions;

// The compiler's message numbers of the project warning Index (0 to 5, the order of
// WarningSwitches; deprecated symbol: 5043 and 5066). EArgumentError for another index.
std::span<const int> WarningMessageNumbers(std::size_t Index);

// The IDE's main window as packages see it.
class TVantorIDE {
public:
  virtual ~TVantorIDE() = default;
  // A component of the main window by name (menu items, actions), or null.
  virtual TComponent* FindIDEComponent(const std::string& Name) = 0;
  // May own menu items a package adds; frees them with itself.
  virtual TComponent* IDEMenuOwner() = 0;
  virtual TActionList* IDEActionList() = 0;
};
extern TVantorIDE* VantorIDE;

// Events. Handlers are bound methods; Remove ends the subscription made with the same
// object and method.
using TBeforeCompileEvent = TEventOf<TObject*, IProject*, TCompileType, bool&>;
using TProjectEvent = TEventOf<TObject*, IProject*>;

extern TEventOf<TObject*> MainFormCreated;   // once, when the main window, menu and actions exist
extern TBeforeCompileEvent EvBeforeCompile;  // before each compile; the compiler then reads DefOptions
extern TProjectEvent EvProjectCreated;       // a project was created or opened
extern TProjectEvent EvProjectSaved;         // a project and its options and configuration files were saved

// A line of the last compile's output, as a message command is handed it.
struct TCompilerMessage {
  std::string Text;       // as the compiler printed it
  int Number = 0;         // the compiler's message number, "(5065)"; 0 for a line without one
  int Warning = -1;       // the project warning it is, an index into WarningSwitches; -1 for none
  bool Hidden = false;    // hidden by the project's settings: its WarningSwitches, or a number it hides
  bool Accepted = false;  // a warning the project's baseline of accepted warnings accounts for
};

// Commands on a compiler message. The IDE's messages pane offers a registered command on a
// message whose number is one of Numbers, when OnUpdate (if set) leaves Offered true. After
// OnExecute the pane filters the last compile's messages again with DefOptions.WarningSwitches,
// without compiling: a command that changes which warnings are hidden stores them there. A "%d"
// in Caption is offered as the message's number ("Hide message %d for the project").
using TMessageCommandUpdate = TMethod<const TCompilerMessage&, bool&>;
using TMessageCommandExecute = TMethod<const TCompilerMessage&>;
struct TMessageCommand {
  std::string Caption;
  std::vector<int> Numbers;
  TMessageCommandUpdate OnUpdate;
  TMessageCommandExecute OnExecute;
};

class TMessageCommands {
public:
  // A command without a caption, numbers or OnExecute is an EArgumentError.
  void Add(const TMessageCommand& Command);
  // Ends the registration made with the same OnExecute (object and method).
  void Remove(const TMessageCommandExecute& OnExecute);
  // Ends every registration that Pick chooses; returns them, in the order they were added.
  template <class TPick>
  std::vector<TMessageCommand> RemoveWhere(TPick&& Pick) {
    std::vector<TMessageCommand> Removed;
    std::erase_if(FCommands, [&](const TMessageCommand& C) {
      if (!Pick(C)) return false;
      Removed.push_back(C);
      return true;
    });
    return Removed;
  }
  // The commands offered on Message, in the order they were added; copies, so a command may
  // add or remove registrations while it runs.
  std::vector<TMessageCommand> OfferedOn(const TCompilerMessage& Message) const;
  std::size_t Count() const noexcept { return FCommands.size(); }

private:
  std::vector<TMessageCommand> FCommands;
};
extern TMessageCommands MessageCommands;

// What a package exports, with C linkage. The IDE looks both up by the names below, so a
// package that defines them from these declarations cannot drift from the loader.
#define PACKAGE_EXPORT extern "C" __attribute__((visibility("default")))
// Called once after loading, before MainFormCreated.
PACKAGE_EXPORT void IDERegister();
// Optional; must equal HostApiVersion when present.
PACKAGE_EXPORT const int PackageApiVersion;
constexpr char IDERegisterName[] = "IDERegister";
constexpr char PackageApiVersionName[] = "PackageApiVersion";
