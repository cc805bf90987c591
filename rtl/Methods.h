// Bound methods and multicast events.
//
// A handler is an object plus one of its member functions. Two handlers are equal when both
// the object and the member function are the same, so an event can remove exactly the
// subscription that was added (a std::function could not be compared).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

template <typename... Args>
class TMethod {
public:
  TMethod() noexcept = default;

  // Binds Code to Obj; Code may be a member of Obj's class or of one of its bases.
  template <class C, class B>
  requires std::is_base_of_v<B, C> TMethod(C* Obj, void (B::*Code)(Args...))
  noexcept : FData(static_cast<B*>(Obj)), FInvoke(&Invoke<B>) {
    static_assert(sizeof Code <= sizeof FCode, "member function pointer too large");
    std::memcpy(FCode, &Code, sizeof Code);
    FCodeSize = sizeof Code;
  }

  explicit operator bool() const noexcept { return FInvoke != nullptr && FData != nullptr; }
  void* Data() const noexcept { return FData; }

  void operator()(Args... A) const { FInvoke(FData, FCode, std::forward<Args>(A)...); }

  // Where the code of a call lies, so a host can tell handlers of a library it unloads: the
  // dispatcher made where the method was bound, and the member function (0 for a virtual one,
  // which is found only through the object).
  std::uintptr_t DispatcherAddress() const noexcept {
    std::uintptr_t A = 0;
    static_assert(sizeof FInvoke == sizeof A);
    std::memcpy(&A, &FInvoke, sizeof A);
    return A;
  }
  std::uintptr_t FunctionAddress() const noexcept {
    // The Itanium C++ ABI's member function pointer: the function's address, or a virtual
    // function's offset in the vtable plus 1.
    std::uintptr_t A = 0;
    std::memcpy(&A, FCode, sizeof A);
    return (A & 1) != 0 ? 0 : A;
  }

  friend bool operator==(const TMethod& L, const TMethod& R) noexcept {
    return L.FData == R.FData && L.FCodeSize == R.FCodeSize && std::memcmp(L.FCode, R.FCode, L.FCodeSize) == 0;
  }

private:
  template <class B>
  static void Invoke(void* Data, const unsigned char* Code, Args... A) {
    void (B::*Member)(Args...);
    std::memcpy(&Member, Code, sizeof Member);
    (static_cast<B*>(Data)->*Member)(std::forward<Args>(A)...);
  }

  void* FData = nullptr;
  unsigned char FCode[2 * sizeof(void*)] = {};
  std::size_t FCodeSize = 0;
  void (*FInvoke)(void*, const unsigned char*, Args...) = nullptr;
};

template <class C, class B, typename... Args>
requires std::is_base_of_v<B, C> TMethod<Args...> Bind(C* Obj, void (B::*Code)(Args...))
noexcept { return TMethod<Args...>(Obj, Code); }

// A list of handlers called in the order they subscribed.
//
// Dispatch is safe against handlers that subscribe or unsubscribe: the number of handlers is
// taken when a raise starts, a handler removed meanwhile is marked and skipped (and erased
// once the outermost raise ends), and one added meanwhile waits for the next raise.
template <typename... Args>
class TEventOf {
public:
  using THandler = TMethod<Args...>;

  void Add(const THandler& Handler) {
    if (Handler) FSlots.push_back(TSlot{Handler, false});
  }

  // Ends the first live subscription equal to Handler; one not subscribed is ignored.
  void Remove(const THandler& Handler) {
    for (std::size_t I = 0; I < FSlots.size(); ++I) {
      if (!FSlots[I].Removed && FSlots[I].Handler == Handler) {
        if (FDepth > 0) {
          FSlots[I].Removed = true;
          FPendingErase = true;
        } else {
          FSlots.erase(FSlots.begin() + static_cast<std::ptrdiff_t>(I));
        }
        return;
      }
    }
  }

  // Ends every live subscription that Pick chooses; returns how many.
  template <class TPick>
  std::size_t RemoveWhere(TPick&& Pick) {
    std::size_t Removed = 0;
    for (TSlot& S : FSlots) {
      if (S.Removed || !Pick(S.Handler)) continue;
      S.Removed = true;
      ++Removed;
    }
    if (Removed == 0) return 0;
    if (FDepth > 0)
      FPendingErase = true;
    else
      std::erase_if(FSlots, [](const TSlot& S) { return S.Removed; });
    return Removed;
  }

  bool Contains(const THandler& Handler) const noexcept {
    for (const TSlot& S : FSlots)
      if (!S.Removed && S.Handler == Handler) return true;
    return false;
  }

  // True when some live handler is bound to Obj.
  bool HasHandlerOf(const void* Obj) const noexcept {
    for (const TSlot& S : FSlots)
      if (!S.Removed && S.Handler.Data() == Obj) return true;
    return false;
  }

  // True when some live handler is one that Pick chooses.
  template <class TPick>
  bool HasHandlerWhere(TPick&& Pick) const {
    for (const TSlot& S : FSlots)
      if (!S.Removed && Pick(S.Handler)) return true;
    return false;
  }

  std::size_t Count() const noexcept {
    std::size_t N = 0;
    for (const TSlot& S : FSlots) N += S.Removed ? 0 : 1;
    return N;
  }

  // Calls every handler; the first exception ends the raise and propagates.
  void Raise(Args... A) {
    Dispatch([](auto&&) { throw; }, A...);
  }

  // Calls every handler; an exception from one is given to OnError (inside the catch
  // block, so OnError may rethrow) and the raise goes on with the next handler.
  template <class TOnError>
  void Dispatch(TOnError&& OnError, Args... A) {
    DispatchTo([](const THandler&) { return true; }, OnError, A...);
  }

  // Dispatch to the handlers that Pick chooses only.
  template <class TPick, class TOnError>
  void DispatchTo(TPick&& Pick, TOnError&& OnError, Args... A) {
    TDepthGuard Guard(*this);
    const std::size_t N = FSlots.size();
    for (std::size_t I = 0; I < N; ++I) {
      if (FSlots[I].Removed || !Pick(FSlots[I].Handler)) continue;
      const THandler Handler = FSlots[I].Handler;  // a copy: the vector may grow meanwhile
      try {
        Handler(A...);  // lvalues: every handler gets the same arguments
      } catch (...) {
        OnError(std::current_exception());
      }
    }
  }

private:
  struct TSlot {
    THandler Handler;
    bool Removed;
  };

  struct TDepthGuard {
    explicit TDepthGuard(TEventOf& E) : Event(E) { ++Event.FDepth; }
    ~TDepthGuard() {
      if (--Event.FDepth == 0 && Event.FPendingErase) {
        std::erase_if(Event.FSlots, [](const TSlot& S) { return S.Removed; });
        Event.FPendingErase = false;
      }
    }
    TEventOf& Event;
  };

  std::vector<TSlot> FSlots;
  int FDepth = 0;
  bool FPendingErase = false;
};
