// The exit codes of quorinmet-cli, one per way a command can end.
#pragma once

enum ExitCode : int {
    kExitDone = 0,           // the command did what it was asked
    kExitBadArguments = 2,   // the command line is wrong (unknown option, variable or value)
    kExitNoPort = 3,         // the serial port cannot be opened
    kExitSilent = 4,         // the instrument did not answer (or delivered no measurement data)
    kExitTripped = 5,        // the over-current trip ended the run; its samples are in the file
    kExitFileError = 6,      // a file could not be read or written (data set, output, result)
    kExitPlanFailed = 7,     // a test plan ran and some of its steps failed
    kExitNoBroker = 8,       // fleet: the broker cannot be reached or refused the login
    kExitInterrupted = 130,  // Ctrl-C or SIGTERM stopped the run; its samples are in the file
};
