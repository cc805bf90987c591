// Ways of moving a file's unchanged bytes into its replacement, measured against each other: the
// whole replacement (a temporary in the folder, the bytes, fsync, rename, the folder's fsync) done
// each way in turn, batch after batch, the order rotated each round. Prints each way's median time
// a call and the median, lowest and highest of its batch ratios to the floor (the file read into a
// buffer kept across calls and written from it). With --no-sync the fsyncs are left out, which shows
// the cost of the copy alone without the disk's noise.
// Usage: save_copy_bench [--no-sync] [--rounds N] [SIZE...]   (sizes in bytes; 1 MB, 16 MB, 64 MB)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool GSync = true;

[[noreturn]] void Die(const char* What) {
  std::perror(What);
  std::exit(1);
}

void WriteAll(int Handle, const char* Data, size_t Count) {
  while (Count > 0) {
    const ssize_t N = write(Handle, Data, Count);
    if (N <= 0) Die("write");
    Data += N;
    Count -= static_cast<size_t>(N);
  }
}

void ReadAllAt(int Handle, char* Into, size_t Count, off_t At) {
  while (Count > 0) {
    const ssize_t N = pread(Handle, Into, Count, At);
    if (N <= 0) Die("pread");
    Into += N;
    At += N;
    Count -= static_cast<size_t>(N);
  }
}

using TClock = std::chrono::steady_clock;

// Opens the source and the temporary, lets Move fill the temporary, and puts it in place. Returns
// the time Move took: the syncs that follow are the same for every way and most of the noise.
// With LateClose the source stays open until the new file is in place, as a reader that still
// serves the old content after a save keeps it.
double Replace(const std::string& File, const std::function<void(int, int, size_t)>& Move, bool LateClose) {
  const int Source = open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (Source < 0) Die("open");
  struct stat Info {};
  fstat(Source, &Info);
  const std::string Temp = File + ".tmp";
  const int Out = open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Out < 0) Die("open temporary");
  const auto Start = TClock::now();
  Move(Source, Out, static_cast<size_t>(Info.st_size));
  const double Moved = std::chrono::duration<double>(TClock::now() - Start).count();
  if (GSync && fsync(Out) != 0) Die("fsync");
  close(Out);
  if (!LateClose) close(Source);
  if (rename(Temp.c_str(), File.c_str()) != 0) Die("rename");
  if (GSync) {
    const int Dir = open(std::filesystem::path(File).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    fsync(Dir);
    close(Dir);
  }
  if (LateClose) close(Source);
  return Moved;
}

// The buffer the floor keeps across calls.
std::vector<char>& Kept() {
  static std::vector<char> Buffer;
  return Buffer;
}

void Floor(int Source, int Out, size_t Size) {
  std::vector<char>& B = Kept();
  if (B.size() < Size) B.resize(Size);
  ReadAllAt(Source, B.data(), Size, 0);
  WriteAll(Out, B.data(), Size);
}

void CopyFileRange(int Source, int Out, size_t Size) {
  off_t From = 0;
  while (Size > 0) {
    const ssize_t N = copy_file_range(Source, &From, Out, nullptr, Size, 0);
    if (N <= 0) Die("copy_file_range");
    Size -= static_cast<size_t>(N);
  }
}

void SendFile(int Source, int Out, size_t Size) {
  off_t From = 0;
  while (Size > 0) {
    const ssize_t N = sendfile(Out, Source, &From, Size);
    if (N <= 0) Die("sendfile");
    Size -= static_cast<size_t>(N);
  }
}

// Through a buffer of Piece bytes, made once (as a window's buffer is there already).
std::function<void(int, int, size_t)> ThroughBuffer(size_t Piece) {
  auto Buffer = std::shared_ptr<char[]>(new char[Piece]);
  return [Buffer, Piece](int Source, int Out, size_t Size) {
    for (size_t At = 0; At < Size;) {
      const size_t N = std::min(Piece, Size - At);
      ReadAllAt(Source, Buffer.get(), N, static_cast<off_t>(At));
      WriteAll(Out, Buffer.get(), N);
      At += N;
    }
  };
}

// Written from a mapping of the source, in pieces of Piece bytes (the whole file: 0), each let go
// of after it is written so that memory stays at a piece.
std::function<void(int, int, size_t)> FromMapping(size_t Piece, bool Populate) {
  return [Piece, Populate](int Source, int Out, size_t Size) {
    const size_t Step = Piece == 0 ? Size : Piece;
    const int Flags = MAP_SHARED | (Populate ? MAP_POPULATE : 0);
    if (Piece == 0) {
      void* Map = mmap(nullptr, Size, PROT_READ, Flags, Source, 0);
      if (Map == MAP_FAILED) Die("mmap");
      for (size_t At = 0; At < Size; At += Step) {
        const size_t N = std::min(Step, Size - At);
        WriteAll(Out, static_cast<const char*>(Map) + At, N);
      }
      munmap(Map, Size);
      return;
    }
    for (size_t At = 0; At < Size; At += Step) {
      const size_t N = std::min(Step, Size - At);
      void* Map = mmap(nullptr, N, PROT_READ, Flags, Source, static_cast<off_t>(At));
      if (Map == MAP_FAILED) Die("mmap");
      WriteAll(Out, static_cast<const char*>(Map), N);
      munmap(Map, N);
    }
  };
}

struct TWay {
  std::string Name;
  std::function<void(int, int, size_t)> Move;
  bool LateClose = false;
};

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void Measure(size_t Size, int Rounds) {
  const std::string Folder = std::filesystem::temp_directory_path() / "save-copy-bench";
  std::filesystem::create_directories(Folder);
  const std::string File = Folder + "/file-" + std::to_string(Size);
  {
    std::string Content(Size, 'x');
    for (size_t I = 0; I < Size; I += 40) Content[I] = '\n';
    const int Out = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    WriteAll(Out, Content.data(), Content.size());
    close(Out);
  }
  const std::vector<TWay> Ways = {
      {"floor (read whole, write)", Floor},
      {"floor, source closed late", Floor, true},
      {"copy_file_range, closed late", CopyFileRange, true},
      {"copy_file_range", CopyFileRange},
      {"sendfile", SendFile},
      {"pread+write 64 KB", ThroughBuffer(64 << 10)},
      {"pread+write 128 KB", ThroughBuffer(128 << 10)},
      {"pread+write 256 KB", ThroughBuffer(256 << 10)},
      {"pread+write 1 MB", ThroughBuffer(1 << 20)},
      {"mmap whole, write", FromMapping(0, false)},
      {"mmap whole populate, write", FromMapping(0, true)},
      {"mmap 256 KB pieces, write", FromMapping(256 << 10, false)},
      {"mmap 1 MB pieces populate", FromMapping(1 << 20, true)},
  };
  // About 5 ms of work a batch.
  const int Calls = Size >= (16 << 20) ? 1 : Size >= (1 << 20) ? 3 : 20;
  for (const TWay& W : Ways) Replace(File, W.Move, W.LateClose);  // warm every way once
  std::vector<std::vector<double>> Times(Ways.size()), Moves(Ways.size());
  for (int R = 0; R < Rounds; ++R)
    for (size_t K = 0; K < Ways.size(); ++K) {
      const size_t I = (K + static_cast<size_t>(R)) % Ways.size();
      const auto Start = TClock::now();
      double Moved = 0;
      for (int C = 0; C < Calls; ++C) Moved += Replace(File, Ways[I].Move, Ways[I].LateClose);
      Times[I].push_back(std::chrono::duration<double>(TClock::now() - Start).count() / Calls);
      Moves[I].push_back(Moved / Calls);
    }
  std::printf("%zu bytes, %d rounds of %d call(s) a way%s\n", Size, Rounds, Calls, GSync ? "" : ", no fsync");
  std::printf("  %-28s %10s %8s %8s %8s %10s %8s %8s %8s\n", "way", "us/call", "ratio", "low", "high", "copy us",
              "ratio", "low", "high");
  for (size_t I = 0; I < Ways.size(); ++I) {
    std::printf("  %-28s", Ways[I].Name.c_str());
    for (const auto* Of : {&Times, &Moves}) {
      std::vector<double> Ratios;
      for (size_t R = 0; R < static_cast<size_t>(Rounds); ++R) Ratios.push_back((*Of)[I][R] / (*Of)[0][R]);
      std::sort(Ratios.begin(), Ratios.end());
      // The spread without the outer tenth on either side.
      const size_t Cut = Ratios.size() / 10;
      std::printf(" %10.1f %8.3f %8.3f %8.3f", Median((*Of)[I]) * 1e6, Median(Ratios), Ratios[Cut],
                  Ratios[Ratios.size() - 1 - Cut]);
    }
    std::printf("\n");
  }
  std::filesystem::remove(File);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> Sizes;
  int Rounds = 41;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (A == "--no-sync")
      GSync = false;
    else if (A == "--rounds" && I + 1 < argc)
      Rounds = std::atoi(argv[++I]);
    else
      Sizes.push_back(std::stoull(A));
  }
  if (Sizes.empty()) Sizes = {1 << 20, 16 << 20, 64 << 20};
  for (const size_t Size : Sizes) Measure(Size, Rounds);
  return 0;
}
