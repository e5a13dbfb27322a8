/*
 * Runs a program as a child process for tests, with a Windows and a POSIX half that offer the same
 * main calls. A single run gives the child temporary files as its streams, waits for it to exit
 * and only then reads them back, so neither side can block on a full pipe. A conversation uses two
 * pipes instead: StartConversation, then SendText and ReceiveLine as needed, then EndConversation
 * once, which also frees it. Lines from both kinds can be handed on to the JSON record.
 */
#include "tests/support/process_runner.h"

#include <cstdio>

#include "tests/support/json_record.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/temp_folder.h"
#include "tests/support/windows_path.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

constexpr int kHangGuardMilliseconds = 20000;

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a newline goes; a lone one, or one at the very end,
    // is kept.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final newline opens no further line, but two newlines in a row give an empty line between
  // them. Empty text gives no lines.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

#ifdef _WIN32

namespace {

// A path the Windows side can open, in UTF-16.
std::wstring WindowsPath(const std::string& path) {
  return Utf16Of(ToWindowsPath(path));
}

// One argument as the C runtime splits a command line: quoted, with backslashes doubled before a quote.
void AppendQuoted(std::wstring* line, const std::wstring& arg) {
  *line += L'"';
  // What a backslash means depends on whether a quote follows its run, so the run is held back
  // until then. One before a quote becomes three, two for itself and one for the quote; one at the
  // end becomes two, so that the closing quote still closes.
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    *line += std::wstring(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  *line += std::wstring(2 * backslashes, L'\\');
  *line += L'"';
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line;
  // Spawn gives no separate application name, so CreateProcessW takes the program from this first
  // item; the quotes keep a path with spaces whole.
  AppendQuoted(&line, program);
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(&line, Utf16Of(arg));
  }
  return line;
}

HANDLE InheritableTempFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // GetTempFileNameW creates an empty file to reserve the name, which CREATE_ALWAYS below then
  // opens over. The file goes once its last handle is closed.
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"pot", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadFromStart(HANDLE file) {
  std::string text;
  // The child wrote through an inherited copy of this handle, which shares the file position, so
  // it stands after the output.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, HANDLE in, HANDLE out,
           HANDLE err, PROCESS_INFORMATION* process) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring line = CommandLine(WindowsPath(program), args);
  // Handles are inherited here, so the three streams must have been made inheritable. On success
  // the caller must close both handles in process.
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, process);
}

// Gives -1 when the wait or the query fails. A status above 0x7FFFFFFF, as a crash can leave,
// comes out negative.
int WaitForExit(HANDLE process) {
  DWORD status = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status)) {
    return -1;
  }
  return static_cast<int>(status);
}

// The handle of a stream that RunStreams names, inheritable; INVALID_HANDLE_VALUE when streams names
// none for it (or it could not be had, which the run then reports as not started).
HANDLE StreamHandle(const RunStreams& streams, int stream, bool* named) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  *named = true;
  if (stream == 0 && !streams.inputPath.empty()) {
    // Backup semantics: a directory opens too, as a handle that cannot be read.
    return CreateFileW(WindowsPath(streams.inputPath).c_str(), GENERIC_READ, kShareAll, &inherit,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (stream == 1 && !streams.outputPath.empty()) {
    return CreateFileW(WindowsPath(streams.outputPath).c_str(), GENERIC_WRITE, kShareAll, &inherit,
                       OPEN_EXISTING, 0, nullptr);
  }
  if (stream == 1 && streams.closedOutputPipe) {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) {
      return INVALID_HANDLE_VALUE;
    }
    // With the only reader gone, the child's writes to the pipe fail.
    CloseHandle(reader);
    return writer;
  }
  *named = false;
  return InheritableTempFile();
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input) {
  return RunProgramWith(program, args, RunStreams{}, input);
}

ProgramRun RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                          const RunStreams& streams, const std::string& input) {
  ProgramRun run = {false, -1, "", "", ""};
  bool named[3] = {false, false, false};
  HANDLE files[3] = {StreamHandle(streams, 0, &named[0]), StreamHandle(streams, 1, &named[1]),
                     StreamHandle(streams, 2, &named[2])};
  if (files[0] != INVALID_HANDLE_VALUE && files[1] != INVALID_HANDLE_VALUE &&
      files[2] != INVALID_HANDLE_VALUE) {
    // A named input is open for reading only, and input is ignored. Otherwise the whole text is in
    // the file, and the position back at its start, before the child begins.
    if (!named[0]) {
      DWORD written = 0;
      WriteFile(files[0], input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
      SetFilePointer(files[0], 0, nullptr, FILE_BEGIN);
    }
    PROCESS_INFORMATION process = {};
    if (Spawn(program, args, files[0], files[1], files[2], &process)) {
      run.started = true;
      run.exitStatus = WaitForExit(process.hProcess);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      run.outBytes = named[1] ? "" : ReadFromStart(files[1]);
      run.out = WithoutCarriageReturns(run.outBytes);
      run.err = WithoutCarriageReturns(ReadFromStart(files[2]));
      RecordJsonOutput(args, SplitLines(run.out));
    }
  }
  for (HANDLE file : files) {
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    }
  }
  return run;
}

// Owns the process handle and the test's ends of both pipes until EndConversation; pending holds
// bytes read beyond the last line given out.
struct Conversation {
  HANDLE process;
  HANDLE toChild;
  HANDLE fromChild;
  std::string pending;
  bool writesJson;  // its lines go to the JSON record
};

Conversation* StartConversation(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr;
  HANDLE toChild = nullptr;
  HANDLE fromChild = nullptr;
  HANDLE childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild, &inherit, 0)) {
    return nullptr;
  }
  if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
    CloseHandle(childIn);
    CloseHandle(toChild);
    return nullptr;
  }
  // The test's own ends must not be inherited, or the child would hold its own input open.
  SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process = {};
  // The child's error output goes straight to the test's own.
  const bool started = Spawn(program, args, childIn, childOut, GetStdHandle(STD_ERROR_HANDLE), &process);
  // The child has its own copies by now. Were childOut left open here, reads from fromChild would
  // never see the end of the output.
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!started) {
    CloseHandle(toChild);
    CloseHandle(fromChild);
    return nullptr;
  }
  CloseHandle(process.hThread);
  return new Conversation{process.hProcess, toChild, fromChild, "", WritesJson(args)};
}

bool SendText(Conversation* conversation, const std::string& text) {
  DWORD written = 0;
  return WriteFile(conversation->toChild, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool ReceiveLine(Conversation* conversation, std::string* line) {
  const DWORD deadline = GetTickCount() + kHangGuardMilliseconds;
  for (;;) {
    const size_t end = conversation->pending.find('\n');
    if (end != std::string::npos) {
      *line = WithoutCarriageReturns(conversation->pending.substr(0, end + 1));
      // The newline stayed on until now because WithoutCarriageReturns needs it to recognise the
      // pair.
      line->pop_back();
      conversation->pending.erase(0, end + 1);
      if (conversation->writesJson) {
        RecordJsonLine(*line);
      }
      return true;
    }
    DWORD available = 0;
    // Peeking first keeps ReadFile, which blocks on an empty pipe, from outlasting the deadline.
    if (!PeekNamedPipe(conversation->fromChild, nullptr, 0, nullptr, &available, nullptr)) {
      return false;  // the program closed its output
    }
    if (available == 0) {
      // The signed difference holds when the tick count wraps: with a deadline of 0x3E20 and a
      // tick of 0xFFFFFF00 it is negative, so the wait goes on.
      if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
        return false;
      }
      Sleep(5);
      continue;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(conversation->fromChild, buffer, available < sizeof buffer ? available : sizeof buffer,
                  &got, nullptr)) {
      return false;
    }
    conversation->pending.append(buffer, got);
  }
}

// Closes the child's input first, since a program that reads until the end of input exits only
// then. The program must end by itself after that: neither the drain nor the wait has a time
// limit.
int EndConversation(Conversation* conversation) {
  CloseHandle(conversation->toChild);
  // Drain what is left, so that the program cannot block on a full pipe.
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(conversation->fromChild, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(conversation->fromChild);
  const int status = WaitForExit(conversation->process);
  CloseHandle(conversation->process);
  delete conversation;
  return status;
}

#else

namespace {

// The pointers lead into program and args, so both must stay unchanged while the vector is in use.
// The null at the end marks where the arguments stop.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

std::string ReadFromStart(FILE* file) {
  std::string text;
  // The child shares this file's offset through dup2 and has moved it past its output.
  std::rewind(file);
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  return text;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // A program ended by a signal has no exit status and gives -1, as a failed wait does. The call
  // also reaps the child.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The descriptor of a stream that RunStreams names; -1 when streams names none for it.
int StreamDescriptor(const RunStreams& streams, int stream) {
  if (stream == 0 && !streams.inputPath.empty()) {
    return open(streams.inputPath.c_str(), O_RDONLY);  // a directory opens too, and cannot be read
  }
  if (stream == 1 && !streams.outputPath.empty()) {
    return open(streams.outputPath.c_str(), O_WRONLY);
  }
  if (stream == 1 && streams.closedOutputPipe) {
    int ends[2];
    if (pipe(ends) != 0) {
      return -1;
    }
    // Leaves the pipe without a reader, so a write by the child raises SIGPIPE or, where that is
    // ignored, fails with EPIPE.
    close(ends[0]);
    return ends[1];
  }
  return -1;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input) {
  return RunProgramWith(program, args, RunStreams{}, input);
}

ProgramRun RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                          const RunStreams& streams, const std::string& input) {
  ProgramRun run = {false, -1, "", "", ""};
  FILE* files[3] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
  const int named[3] = {StreamDescriptor(streams, 0), StreamDescriptor(streams, 1), -1};
  // A descriptor of -1 means either that no stream was named or that opening it failed; the paths
  // and closedOutputPipe tell the two apart.
  const bool namedOpened = (streams.inputPath.empty() || named[0] >= 0) &&
                           ((streams.outputPath.empty() && !streams.closedOutputPipe) || named[1] >= 0);
  if (files[0] != nullptr && files[1] != nullptr && files[2] != nullptr && namedOpened) {
    std::fwrite(input.data(), 1, input.size(), files[0]);
    // The child reads the descriptor and not the stdio buffer, so the text has to be flushed, and
    // the shared offset put back to 0, before it starts.
    std::fflush(files[0]);
    std::rewind(files[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) {
      posix_spawn_file_actions_adddup2(&actions, named[fd] >= 0 ? named[fd] : fileno(files[fd]), fd);
    }
    std::vector<char*> argv = ArgumentVector(program, args);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      run.started = true;
      run.exitStatus = WaitForExit(pid);
      run.outBytes = named[1] >= 0 ? "" : ReadFromStart(files[1]);
      run.out = WithoutCarriageReturns(run.outBytes);
      run.err = WithoutCarriageReturns(ReadFromStart(files[2]));
      RecordJsonOutput(args, SplitLines(run.out));
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  for (int fd : named) {
    if (fd >= 0) {
      close(fd);
    }
  }
  for (FILE* file : files) {
    if (file != nullptr) {
      std::fclose(file);
    }
  }
  return run;
}

struct Conversation {
  pid_t pid;
  int toChild;
  int fromChild;
  std::string pending;
  bool writesJson;  // its lines go to the JSON record
};

Conversation* StartConversation(const std::string& program, const std::vector<std::string>& args) {
  int in[2];
  int out[2];
  if (pipe(in) != 0) {
    return nullptr;
  }
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The test's own ends must not stay open in the child, or it would hold its own input open.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // While the test held this write end, read could never report the end of the output, and
  // EndConversation's drain would not finish.
  close(out[1]);
  if (!started) {
    close(in[1]);
    close(out[0]);
    return nullptr;
  }
  return new Conversation{pid, in[1], out[0], "", WritesJson(args)};
}

bool SendText(Conversation* conversation, const std::string& text) {
  return write(conversation->toChild, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Gives one line without its newline; a last line that lacks one is not given, but stays in
// pending when the output ends.
bool ReceiveLine(Conversation* conversation, std::string* line) {
  for (;;) {
    const size_t end = conversation->pending.find('\n');
    if (end != std::string::npos) {
      *line = conversation->pending.substr(0, end);
      conversation->pending.erase(0, end + 1);
      if (conversation->writesJson) {
        RecordJsonLine(*line);
      }
      return true;
    }
    pollfd ready = {conversation->fromChild, POLLIN, 0};
    // The limit starts afresh for each chunk. A closed output counts as ready too, and the read
    // below then gives 0.
    if (poll(&ready, 1, kHangGuardMilliseconds) != 1) {
      return false;
    }
    char buffer[4096];
    const ssize_t got = read(conversation->fromChild, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    conversation->pending.append(buffer, static_cast<size_t>(got));
  }
}

#ifdef __linux__
// The capacity belongs to the pipe and not to one end, so the test's read end answers for it; -1
// on failure.
long OutputPipeCapacity(const Conversation* conversation) {
  return fcntl(conversation->fromChild, F_GETPIPE_SZ);
}
#endif

int EndConversation(Conversation* conversation) {
  close(conversation->toChild);
  char buffer[4096];
  // Reads and discards until the child's output is closed, so a child still writing cannot block
  // and keep the wait below from ending.
  while (read(conversation->fromChild, buffer, sizeof buffer) > 0) {
  }
  close(conversation->fromChild);
  const int status = WaitForExit(conversation->pid);
  delete conversation;
  return status;
}

#endif
