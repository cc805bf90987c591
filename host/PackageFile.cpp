#include "host/PackageFile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/HostErrors.h"
#include "rtl/FileChecks.h"
#include "rtl/FileHandle.h"

namespace {

#if UINTPTR_MAX == UINT64_MAX
using TEhdr = Elf64_Ehdr;
using TPhdr = Elf64_Phdr;
constexpr unsigned char NativeClass = ELFCLASS64;
#else
using TEhdr = Elf32_Ehdr;
using TPhdr = Elf32_Phdr;
constexpr unsigned char NativeClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char NativeData = ELFDATA2LSB;
#else
constexpr unsigned char NativeData = ELFDATA2MSB;
#endif

// The loader refuses a library for another processor with words that say nothing of it ("No such
// file or directory"), so the machine is checked here; word size and byte order alone let an
// ARM library pass on x86-64.
#if defined(__x86_64__)
constexpr std::uint16_t NativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t NativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t NativeMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t NativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t NativeMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr std::uint16_t NativeMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr std::uint16_t NativeMachine = EM_S390;
#else
#error "Name this processor's ELF machine number (e_machine) for the package file check"
#endif

std::string MachineName(std::uint16_t Machine) {
  switch (Machine) {
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "AArch64";
    case EM_386:
      return "x86 (32-bit)";
    case EM_ARM:
      return "ARM (32-bit)";
    case EM_RISCV:
      return "RISC-V";
    case EM_PPC64:
      return "64-bit PowerPC";
    case EM_PPC:
      return "PowerPC";
    case EM_S390:
      return "IBM Z";
    case EM_MIPS:
      return "MIPS";
    case EM_SPARCV9:
      return "SPARC V9";
    case EM_LOONGARCH:
      return "LoongArch";
    default:
      return "ELF machine " + std::to_string(Machine);
  }
}

// Where a part that runs beyond the file's end lies: "<Reaches> byte N" with its end when that fits
// in 64 bits, else "<Starts> byte N with M bytes" (an end near 2^64 would wrap round to a small one).
std::string Beyond(std::uint64_t Offset, std::uint64_t Size, const char* Reaches, const char* Starts) {
  if (Size <= UINT64_MAX - Offset) return std::string(Reaches) + " byte " + std::to_string(Offset + Size);
  return std::string(Starts) + " byte " + std::to_string(Offset) + " with " + std::to_string(Size) +
         " bytes, past the end of any file";
}

[[noreturn]] void Refuse(const std::string& Path, const std::string& Why) {
  throw EPackageError("Cannot load package \"" + Path + "\". " + Why);
}

// Reads Size bytes at Offset; false when the file ends first.
bool ReadAt(const std::string& Path, int Fd, void* Buffer, std::size_t Size, std::uint64_t Offset) {
  auto* Out = static_cast<char*>(Buffer);
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t N = pread(Fd, Out + Done, Size - Done, static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Refuse(Path, "It cannot be read: " + SysErrorMessage(errno) + ".");
    if (N == 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

// Whether [Offset, Offset + Size) lies inside a file of FileSize bytes, without overflow.
bool Inside(std::uint64_t Offset, std::uint64_t Size, std::uint64_t FileSize) {
  return Offset <= FileSize && Size <= FileSize - Offset;
}

}  // namespace

void CheckPackageFile(const std::string& Path) {
  // Not blocking: a FIFO would otherwise hold the IDE until someone writes to it.
  const TFileHandle Fd(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (Fd.Get() < 0) Refuse(Path, SysErrorMessage(errno) + ".");
  struct stat St {};
  if (fstat(Fd.Get(), &St) != 0) Refuse(Path, SysErrorMessage(errno) + ".");
  if (!S_ISREG(St.st_mode)) Refuse(Path, NotRegularReason(Path, "", St.st_mode) + ".");
  const auto FileSize = static_cast<std::uint64_t>(St.st_size);

  TEhdr Header{};
  if (!ReadAt(Path, Fd.Get(), &Header, sizeof Header, 0) || std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0)
    Refuse(Path, "It is not a shared library: it has no ELF header.");
  if (Header.e_ident[EI_CLASS] != NativeClass || Header.e_ident[EI_DATA] != NativeData)
    Refuse(Path, "It was built for another kind of machine (word size or byte order).");
  if (Header.e_type != ET_DYN) Refuse(Path, "It is an ELF file but not a shared library.");
  if (Header.e_machine != NativeMachine)
    Refuse(Path, "It was built for another kind of machine: " + MachineName(Header.e_machine) + ", not " +
                     MachineName(NativeMachine) + ".");
  if (Header.e_phentsize != sizeof(TPhdr) || Header.e_phnum == 0)
    Refuse(Path, "Its ELF header is damaged: it describes no usable program headers.");
  const std::uint64_t TableSize = std::uint64_t{Header.e_phnum} * sizeof(TPhdr);
  if (!Inside(Header.e_phoff, TableSize, FileSize))
    Refuse(Path, "The file is cut short: it has " + std::to_string(FileSize) + " bytes, and its program headers " +
                     Beyond(Header.e_phoff, TableSize, "end at", "start at") + ".");

  std::vector<TPhdr> Segments(Header.e_phnum);
  if (!ReadAt(Path, Fd.Get(), Segments.data(), TableSize, Header.e_phoff))
    Refuse(Path, "The file was cut short while it was being read.");
  for (std::size_t I = 0; I < Segments.size(); ++I) {
    const TPhdr& S = Segments[I];
    if (S.p_type != PT_LOAD) continue;
    if (!Inside(S.p_offset, S.p_filesz, FileSize))
      Refuse(Path, "The file is cut short: it has " + std::to_string(FileSize) + " bytes, and its loadable segment " +
                       std::to_string(I) + " " + Beyond(S.p_offset, S.p_filesz, "reaches to", "starts at") + ".");
  }
}
