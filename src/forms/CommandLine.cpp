/*
 * Turns the program's arguments into a CommandLine that says whether to open the window, run one
 * command, or print a text and exit. The tables of commands and options feed the parser, the
 * usage, the help and the checks alike, so a new row reaches all of them. ParseCommandLine itself
 * neither prints nor runs anything: for a command it returns a pointer to the matching row
 * together with the input. The functions in those rows index their arguments without looking at
 * the count, so they depend on ParseCommandLine having compared it with the row first.
 */
#include "forms/CommandLine.h"

#include <QCommandLineParser>
#include <iterator>

#include "exchange/Conversion.h"
#include "forms/AnalysisCommands.h"

namespace {

// The two flags go to ConvertFiles by position, "list" before "edges". The error gets its frame
// here, so this result must not pass through framed() as well, or "kantrel: " would stand there
// twice.
CommandOutput convert(const CommandInput& input) {
    const ConversionResult result =
        ConvertFiles(input.arguments[0], input.arguments[1],
                     {input.has(QStringLiteral("list")), input.has(QStringLiteral("edges"))});
    return {result.status, {}, result.error.isEmpty() ? QString() : CommandErrorLine(result.error)};
}

// Status and output pass through unchanged. An empty error has to stay empty, since
// CommandErrorLine would make "kantrel: ." of it and a successful command would write to stderr.
CommandOutput framed(CommandOutput output) {
    if (!output.error.isEmpty()) output.error = CommandErrorLine(output.error);
    return output;
}

CommandOutput analyse(const CommandInput& input) {
    return framed(RunAnalyse(input.arguments[0], input.arguments[1]));
}

// The three arguments are EINGABE, VON and NACH in the order of the row in kCommands; changing the
// order there changes what arrives here.
CommandOutput path(const CommandInput& input) {
    return framed(RunPath(input.arguments[0], input.arguments[1], input.arguments[2]));
}

// The commands that need no window; a new one is a row here.
const CommandLineCommand kCommands[] = {
    {QStringLiteral("convert"),
     {QStringLiteral("EINGABE"), QStringLiteral("AUSGABE")},
     QStringLiteral("Liest EINGABE und schreibt AUSGABE, jede im Format ihrer Endung: .txt "
                    "(Austauschdatei), .csv, .graphml, .dot (nur schreiben)."),
     {QStringLiteral("list"), QStringLiteral("edges")},
     convert},
    {QStringLiteral("analyse"),
     {QStringLiteral("EINGABE"), QStringLiteral("AUSGABE.csv")},
     QStringLiteral("Schreibt die Knotentabelle des Graphen in EINGABE als CSV-Datei (;, UTF-8)."),
     {},
     analyse},
    {QStringLiteral("path"),
     {QStringLiteral("EINGABE"), QStringLiteral("VON"), QStringLiteral("NACH")},
     QStringLiteral("Gibt den kürzesten Weg von VON nach NACH aus (Nummer oder Name, Gewichte "
                    "als Längen); Rückgabewert 1, wenn es keinen gibt."),
     {},
     path},
};

// An option of the commands. A row in kOptions makes the parser know the name and the help
// describe it, but a command accepts it only if its own row in kCommands lists the same name, and
// it takes effect only where the command asks input.has() for it.
struct Option {
    QString name;
    QString description;
};

// The options of the commands; each applies to what the command writes.
const Option kOptions[] = {
    {QStringLiteral("list"),
     QStringLiteral("Schreibt die Austauschdatei (.txt) mit dem Listenkörper statt der Matrix.")},
    {QStringLiteral("edges"),
     QStringLiteral("Schreibt die CSV-Datei als Kantenliste statt als Matrix.")},
};

// Qt's own options for the window, which QApplication takes later (a session
// manager restarts the program with -session); not in the help.
const char* const kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "session",
                                           "stylesheet",      "style",
                                           "display",         "geometry"};
// These stand alone, while the names above take the next word as their value. The split matters:
// were "style" listed here, "-style fusion" would leave "fusion" behind as a positional argument,
// to be opened as DATEI.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// For the row "convert" this gives "kantrel --convert EINGABE AUSGABE [--list] [--edges]".
QString usageOf(const CommandLineCommand& command) {
    QString usage = QStringLiteral("kantrel --") + command.name;
    for (const QString& argument : command.arguments) usage += u' ' + argument;
    for (const QString& option : command.options) usage += QStringLiteral(" [--") + option + u']';
    return usage;
}

// The lines of usage, as the help and the errors of the command line give them.
QString usage() {
    QString text = QStringLiteral("Aufruf: kantrel [DATEI]\n");
    for (const CommandLineCommand& command : kCommands)
        text += QStringLiteral("       ") + usageOf(command) + u'\n';
    text += QStringLiteral("       kantrel --help | --version\n");
    return text;
}

// text after start, broken into lines of fewer than 80 columns, each further line
// indented as far as start is long.
QString wrapped(const QString& start, const QString& text) {
    // The limit counts the characters of a line without its line break. With 70 characters on the
    // line, a word of 8 still fits (70 + 1 + 8 = 79), and one of 9 starts a new line.
    constexpr qsizetype kColumns = 79;
    QString result;
    QString line = start;
    bool lineHasWord = false;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // Only a line that already holds a word is broken. A word too long for any line therefore
        // stands whole on its own line, instead of producing empty lines before it.
        if (lineHasWord && line.size() + 1 + word.size() > kColumns) {
            result += line + u'\n';
            line = QString(start.size(), u' ');
            lineHasWord = false;
        }
        // The first word follows start or the indentation directly; start brings its own spacing.
        if (lineHasWord) line += u' ';
        line += word;
        lineHasWord = true;
    }
    return result + line + u'\n';
}

// "  name  description" with the descriptions in one column.
QString table(const QList<std::pair<QString, QString>>& rows) {
    // Names are padded to the longest one plus 2, after an indentation of 2. In the list of
    // options the longest is "--analyse EINGABE AUSGABE.csv" with 29 characters, so the
    // descriptions begin after 33, and wrapped() indents further lines by as much.
    qsizetype width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    QString text;
    for (const auto& row : rows)
        text += wrapped(QStringLiteral("  ") + row.first.leftJustified(width + 2), row.second);
    return text;
}

CommandLine exitWith(int status, const QString& output, const QString& error) {
    CommandLine line;
    line.action = CommandLine::Action::Exit;
    line.exit = {status, output, error};
    return line;
}

// Status 2 stands for a wrongly written command line, in contrast to the 1 for a missing display.
// Everything goes to stderr, so stdout stays empty for a program reading it.
CommandLine wrongUse(const QString& text) {
    return exitWith(
        2, {}, CommandErrorLine(text) + usage() + QStringLiteral("Mehr mit: kantrel --help\n"));
}

}  // namespace

QString CommandErrorLine(QString text) {
    // Texts may come with or without their final mark: "Unbekannte Option „--x“" gets a full stop,
    // a text ending in "." or "!" keeps its own.
    if (!text.endsWith(u'.') && !text.endsWith(u'!')) text += u'.';
    return QStringLiteral("kantrel: ") + text + u'\n';
}

// Commands and options share one list, and so one column width, with the built-in -h and -v first.
// The texts come from the same tables that the parser is filled from.
QString CommandLineHelp() {
    QList<std::pair<QString, QString>> options{
        {QStringLiteral("-h, --help"), QStringLiteral("Zeigt diese Hilfe an.")},
        {QStringLiteral("-v, --version"), QStringLiteral("Zeigt die Version an.")},
    };
    for (const CommandLineCommand& command : kCommands)
        options.append({QStringLiteral("--") + command.name + u' ' + command.arguments.join(u' '),
                        command.description});
    for (const Option& option : kOptions)
        options.append({QStringLiteral("--") + option.name, option.description});
    return usage() + u'\n' +
           wrapped({}, QStringLiteral("Kantrel bearbeitet die gewichtete Adjazenzmatrix eines "
                                      "Graphen mit 1 bis 9999 Knoten.")) +
           QStringLiteral("\nArgumente:\n") +
           table({{QStringLiteral("DATEI"),
                   QStringLiteral("wird beim Start importiert: eine Austauschdatei (.txt), eine "
                                  "CSV-Datei (.csv) oder GraphML (.graphml).")}}) +
           QStringLiteral("\nOptionen:\n") + table(options) + u'\n' +
           wrapped({}, QStringLiteral("Die Befehle brauchen kein Fenster. Ihre Fehler stehen "
                                      "auf der Standardfehlerausgabe, der Rückgabewert ist dann "
                                      "nicht 0."));
}

bool DisplayAvailable() {
    // One variable that is set and not empty is enough; whether a display answers there is not
    // tried.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    return false;
}

CommandLine ParseCommandLine(const QStringList& arguments, bool display) {
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), kVersion}));
    for (const CommandLineCommand& command : kCommands)
        parser.addOption(QCommandLineOption(command.name));
    for (const Option& option : kOptions) parser.addOption(QCommandLineOption(option.name));
    // "-style fusion" as Qt's programs take it: single-dash words are options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The value name is what makes QCommandLineOption expect a value. Registering these options
    // keeps parse() from rejecting them as unknown; apart from "platform", which is looked at
    // below, they are accepted and ignored here.
    const auto addQtOption = [&parser](const char* name, bool withValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (withValue) option.setValueName(QStringLiteral("WERT"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char* name : kQtOptionsWithValue) addQtOption(name, true);
    for (const char* name : kQtFlags) addQtOption(name, false);
    // parse() only reports failure, whereas process() would print and end the program itself and
    // needs an application object. It can fail without an unknown name, for example when "-style"
    // comes last without its value or a flag is given one as in "--list=x".
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) return wrongUse(QStringLiteral("Ungültiger Aufruf"));
        // As it was typed, with its dashes.
        const QString& name = unknown.constFirst();
        // The parser gives names without dashes. "--foo" is assumed, and replaced when the
        // arguments hold exactly "-foo"; for "--foo=3" the message names "--foo".
        QString typed = QStringLiteral("--") + name;
        for (const QString& argument : arguments)
            if (argument == u'-' + name) typed = argument;
        return wrongUse(QStringLiteral("Unbekannte Option „%1“").arg(typed));
    }
    // Help and version come before the checks of commands and options, so "--convert --help" shows
    // the help instead of complaining about missing arguments.
    if (parser.isSet(kHelp)) return exitWith(0, CommandLineHelp(), {});
    if (parser.isSet(kVersion))
        return exitWith(0, QStringLiteral("Kantrel %1\n").arg(QStringLiteral(KANTREL_VERSION)), {});

    // After the loop this is the one command given, or null for the window. A second one is
    // refused, as there would be no telling whose arguments follow.
    const CommandLineCommand* command = nullptr;
    for (const CommandLineCommand& candidate : kCommands) {
        if (!parser.isSet(candidate.name)) continue;
        if (command)
            return wrongUse(QStringLiteral("--%1 und --%2 gehen nicht zusammen")
                                .arg(command->name, candidate.name));
        command = &candidate;
    }
    CommandLine line;
    line.input.arguments = parser.positionalArguments();
    for (const Option& option : kOptions) {
        if (!parser.isSet(option.name)) continue;
        // An option needs a command that lists it. "--list" with "--path" is refused by naming
        // both; "--list" alone is answered with the first row of kCommands, "--convert", as the
        // example.
        if (!command || !command->options.contains(option.name))
            return wrongUse(
                command ? QStringLiteral("--%1 gilt nicht für --%2").arg(option.name, command->name)
                        : QStringLiteral("--%1 gilt nur mit einem Befehl wie --%2")
                              .arg(option.name, std::begin(kCommands)->name));
        line.input.options << option.name;
    }
    if (command) {
        // The count must match exactly, neither fewer nor more: this is what the run functions
        // rely on when they index the arguments. The error shows the usage of this command alone.
        if (line.input.arguments.size() != command->arguments.size())
            return exitWith(2, {},
                            CommandErrorLine(QStringLiteral("Aufruf: ") + usageOf(*command)));
        line.action = CommandLine::Action::Command;
        // The pointer leads into the static table, so it stays valid after this function returns.
        // No display is asked for on this path.
        line.command = command;
        return line;
    }
    if (line.input.arguments.size() > 1)
        return wrongUse(QStringLiteral("Es kann nur eine Datei auf einmal geöffnet werden"));
    // An explicit -platform counts as a display, since it may name a platform that needs none. The
    // check comes only after the commands have returned.
    if (!display && !parser.isSet(QStringLiteral("platform")))
        return exitWith(1, {},
                        QStringLiteral("kantrel: Das Fenster braucht eine grafische "
                                       "Arbeitsumgebung (X11 oder Wayland), hier ist keine. Ohne "
                                       "Fenster gehen: kantrel --help\n"));
    // startFile takes its copy before input is cleared; input is meant for commands and stays
    // empty for the window.
    if (!line.input.arguments.isEmpty()) line.startFile = line.input.arguments.constFirst();
    line.input = {};
    return line;
}
