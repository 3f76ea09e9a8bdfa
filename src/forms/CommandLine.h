#pragma once

#include <QString>
#include <QStringList>

// The program's command line. It is read before any application object exists, so
// that --help, --version and the commands that need no window work without a
// display; every text it gives is German.

// What a command without a window gives: the exit status, what goes to stdout and
// what goes to stderr.
struct CommandOutput {
    int status = 0;
    QString output;
    QString error;
};

// A command's positional arguments, and the options given with it (without "--").
struct CommandInput {
    QStringList arguments;
    QStringList options;
    bool has(const QString& option) const { return options.contains(option); }
};

// An error of a command as a line for stderr: "kantrel: <text>."
QString CommandErrorLine(QString text);

// One command without a window, "--name ARGUMENT...": a row of the table in
// CommandLine.cpp. Parsing checks the count of arguments and the options before
// run is called.
struct CommandLineCommand {
    QString name;
    QStringList arguments;  // how the usage names them, e.g. "EINGABE"
    QString description;
    QStringList options;  // the options it takes, from the table of options
    CommandOutput (*run)(const CommandInput& input);
};

struct CommandLine {
    enum class Action {
        Window,   // the main window, with startFile imported when there is one
        Command,  // command runs with input, no window
        Exit,     // prints exit.output and exit.error, then exits with exit.status
    };
    Action action = Action::Window;
    QString startFile;
    const CommandLineCommand* command = nullptr;
    CommandInput input;
    CommandOutput exit;
};

// Reads arguments (the program's name first); display tells whether a graphical
// desktop is there for the window.
CommandLine ParseCommandLine(const QStringList& arguments, bool display);

// Whether the environment names a display or a platform for the window.
bool DisplayAvailable();

// "--help"'s text.
QString CommandLineHelp();
