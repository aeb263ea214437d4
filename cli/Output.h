// What quorinmet-cli tells: lines and its one JSON object on stdout, messages on stderr, and
// whether stdout took what was printed.
#pragma once

#include <string>

#include "cli/ExitCodes.h"

// Makes sure the standard streams are open before any file is: a port or file opened on a
// closed stdout's descriptor would otherwise receive the output. A closed stdout becomes one
// that refuses every write, so its loss is told at the end.
void guardStandardStreams();

// With --json every failure is told as a JSON object on stdout too.
void setJsonOutput(bool json);

// Prints the text and a line feed on stdout; a write that fails is remembered.
void printLine(const std::string& text);

// Prints the command's JSON object as one line: one per command, so a failure after it does not
// add a second.
void printJsonObject(const std::string& object);

// Prints the text and a line feed on stderr, as the progress is: what the operator reads and a
// script does not parse.
void tellLine(const std::string& text);

// Prints "quorinmet-cli: <message>" on stderr.
void reportError(const std::string& message);

// A command that fails: the message on stderr as one line and, with --json and no object
// printed yet, {"error": message, "exit": code} on stdout. Gives back the code.
ExitCode reportFailure(const std::string& message, ExitCode code);

// Sends what stdout holds; empty when all that was printed got out, else why not, naming where
// stdout leads ("cannot write standard output (/dev/full): No space left on device").
std::string flushOutput();
