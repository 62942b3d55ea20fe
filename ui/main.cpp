// velmora: the cube root of a decimal number, to as many digits as asked.
#include <QApplication>

#include "ui/koren3.h"

int main(int argc, char* argv[]) {
  // The program takes no command line: Qt sees the program's name alone, and
  // its title is that name.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  QApplication app(qtArgc, qtArgv);
  TForm1 Form1;
  Form1.show();
  return app.exec();
}
