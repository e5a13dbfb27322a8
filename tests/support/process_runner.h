// Runs a real program from a test: natively with posix_spawn, under Windows (and Wine) with
// CreateProcessW. Arguments are UTF-8; on Windows they reach the program as UTF-16.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  bool started;
  int exitStatus;
  std::string out;       // standard output, with every "\r\n" turned into "\n"
  std::string outBytes;  // standard output as the program wrote it
  std::string err;       // standard error, the same
};

// Runs program to its end with input as its standard input. Input and output go through temporary
// files, so no pipe can fill up and stall either side.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "");

// Streams of a run that are not the temporary files, for the program's failure paths.
struct RunStreams {
  std::string inputPath;   // standard input is this path opened for reading (a directory, too)
  std::string outputPath;  // standard output is this path opened for writing (a full device)
  bool closedOutputPipe;   // standard output is a pipe whose reader has closed it before the start
};

// As RunProgram, with the streams that streams names; the others are temporary files as there, and out
// is empty when standard output is not one.
ProgramRun RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                          const RunStreams& streams, const std::string& input = "");

// A program talked to through pipes, one line at a time; its standard error is the test's.
struct Conversation;

Conversation* StartConversation(const std::string& program, const std::vector<std::string>& args);
bool SendText(Conversation* conversation, const std::string& text);
// The next line of standard output without its line end; false when the program ended its output, or
// when none came within a hang guard of 20 s (a program that never answers must not stall the test run).
bool ReceiveLine(Conversation* conversation, std::string* line);
#ifdef __linux__
// The capacity of the pipe that carries the program's standard output, as it stands now.
long OutputPipeCapacity(const Conversation* conversation);
#endif
// Closes the program's standard input, waits for its end and gives its exit status (-1 when it could
// not be had); frees the conversation.
int EndConversation(Conversation* conversation);

// Lines of a text, each without its "\n".
std::vector<std::string> SplitLines(const std::string& text);
