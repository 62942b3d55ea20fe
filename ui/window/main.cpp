// velmora: the cube root of a decimal number, to as many digits as asked.
#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "program_version.h"
#include "window/koren3.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

QByteArray local(const QString& text) { return text.toLocal8Bit(); }

// --help and --version answer on the terminal and end the program, as any
// desktop program's binary does, without a display. Anything else on the
// command line is refused. Nothing, when the window is to open.
std::optional<int> answerCommandLine(int argc, char* argv[]) {
  if (argc <= 1) return std::nullopt;  // as a desktop launcher starts it
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The cube root of a non-negative decimal number to as many digits after the\n"
      "comma as asked, exact and truncated, in a window. Type the radicand in the\n"
      "entry box, set the number of digits and press \"start\" (\"пуск\"): the result\n"
      "takes the radicand's place in the entry box, to read, select and copy.\n"
      "velmora-cli does the same on the command line."));
  // The help and version options are named here rather than by
  // addHelpOption(), whose --help-all lists Qt's own options: the window
  // takes none of them.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Print this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Print the version and exit."));
  parser.addOption(help);
  parser.addOption(version);

  QString error;
  if (!parser.parse(arguments))
    error = parser.errorText();
  else if (!parser.positionalArguments().isEmpty())
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  if (!error.isEmpty()) {
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", local(error).constData());
    return kExitUsage;
  }
  // QCommandLineParser names the program by the running application, and
  // there is none yet.
  if (parser.isSet(help))
    std::fputs(local(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                               QStringLiteral("velmora")))
                   .constData(),
               stdout);
  else
    std::fputs("velmora " VELMORA_VERSION "\n" VELMORA_LICENCE_LINES, stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "velmora: write error: %s\n", std::strerror(errno));
  return 1;
}

// Why Qt could not start a platform to open the window on, in one line.
QByteArray whyNoWindow() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
    return "the Qt platform '" + platform + "' could not start to open the window on";
  const QByteArray display = qEnvironmentVariableIsEmpty("DISPLAY") ? qgetenv("WAYLAND_DISPLAY")
                                                                     : qgetenv("DISPLAY");
  if (display.isEmpty())
    return "no display to open the window on (DISPLAY is not set); "
           "xvfb-run velmora gives it a virtual one";
  return "cannot reach the display '" + display + "' to open the window on";
}

// What Qt says while the application starts, held back until it has
// started: without a display, Qt's platform plugin warns, then ends the
// program with qFatal() and an abort. Its fatal message ends it here
// instead, with one line that says why and the status of a failure.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> heldMessages;

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const QByteArray why = text.contains(QLatin1String("platform plugin"))
                               ? whyNoWindow()
                               : text.section(QLatin1Char('\n'), 0, 0).toLocal8Bit();
    std::fprintf(stderr, "velmora: %s\n", why.constData());
    std::fflush(stderr);
    std::_Exit(kExitFailed);
  }
  heldMessages.push_back({type, context.category, text});
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> exitCode = answerCommandLine(argc, argv)) return *exitCode;
  // The window takes no command line: Qt sees the program's name alone, and
  // its title is that name.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  const QtMessageHandler handler = qInstallMessageHandler(holdStartMessage);
  QApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(handler);
  for (const HeldMessage& held : heldMessages)
    handler(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()), held.text);
  heldMessages.clear();
  TForm1 Form1;
  Form1.show();
  return app.exec();
}
