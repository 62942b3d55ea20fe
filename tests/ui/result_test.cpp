// A result in the entry box: where the cursor stands in it, "Go to digit…",
// "Save result…", and Qt's own texts around them in the window's language.
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include "window/picture_box.h"
#include "window_fixture.h"

using velmora::test::OnDialog;
using velmora::test::openWindow;
using velmora::test::startPress;

namespace {

QStringList captionsOf(QMenu* menu) {
  QStringList captions;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) captions << action->text().section(u'\t', 0, 0);
  delete menu;
  return captions;
}

// The names an assistive tool reads for the title, the precision box and the
// three pictures, through their accessible interfaces.
QStringList accessibleNames(TForm1& form) {
  QStringList names;
  const QList<QWidget*> widgets{form.Label1, form.Edit2, form.Image1, form.Image2, form.Image3};
  for (QWidget* widget : widgets)
    names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
  return names;
}

QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  return QString::fromLatin1(file.readAll());
}

}  // namespace

class ResultTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  // Two million digits: after End the last ones are in view; "Go to digit"
  // puts the cursor after the one asked for, in the middle of the view, and
  // the tooltip and the menu say which digit that is.
  void goToDigitInALongResult() {
    auto form = openWindow();
    startPress(*form, "2", "2000000");
    // The progress dialog may have taken the activation; a window manager
    // hands it back, the test platform does not.
    QApplication::setActiveWindow(form.get());
    const std::string& display = form->rootState().display;
    QCOMPARE(form->Edit1->length(), qsizetype(display.size()));
    QVERIFY(form->goToDigitAction()->isEnabled());
    QVERIFY(form->Edit1->toolTip().isEmpty());  // the cursor before the comma

    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_End);
    form->Edit1->grab();
    QCOMPARE(form->Edit1->visibleRange().second, form->Edit1->length());
    QCOMPARE(form->Edit1->toolTip(),
             "Знак " + QLocale(QLocale::Russian).toString(2000000) + " после запятой");

    OnDialog<QInputDialog> ask([](QInputDialog* dialog) {
      QCOMPARE(dialog->intMaximum(), 2000000);
      QCOMPARE(dialog->okButtonText(), QStringLiteral("ОК"));
      QCOMPARE(dialog->cancelButtonText(), QStringLiteral("Отмена"));
      dialog->setIntValue(1000000);
      dialog->accept();
    });
    QTest::keyClick(form->Edit1, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(ask.seen());
    const qsizetype digit = 2 + 1000000 - 1;  // "1," then the digits
    QCOMPARE(form->Edit1->cursorPosition(), digit + 1);
    form->Edit1->grab();
    const auto [first, last] = form->Edit1->visibleRange();
    QVERIFY2(first + 10 < digit && digit + 10 < last,
             qPrintable(QStringLiteral("%1 to %2").arg(first).arg(last)));
    QCOMPARE(form->Edit1->toolTip(),
             "Знак " + QLocale(QLocale::Russian).toString(1000000) + " после запятой");
    QMenu* menu = form->Edit1->createStandardContextMenu();
    delete menu;
    QVERIFY(!form->goToDigit(2000001));
    QVERIFY(form->goToDigit(1));
    QCOMPARE(form->Edit1->cursorPosition(), 3);
  }

  // The entries are there for the window's result, not for what the user
  // typed over it.
  void entriesFollowTheShownText() {
    auto form = openWindow();
    QVERIFY(!form->saveResultAction()->isEnabled());
    QVERIFY(!form->goToDigitAction()->isEnabled());
    startPress(*form, "8", "0");
    QVERIFY(form->saveResultAction()->isEnabled());
    QVERIFY(!form->goToDigitAction()->isEnabled());  // "2": no digit after the comma
    form->Edit2->setText("3");
    QVERIFY(form->goToDigitAction()->isEnabled());
    QTest::keyClicks(form->Edit1, "5");
    QVERIFY(!form->saveResultAction()->isEnabled());
    QVERIFY(!form->goToDigitAction()->isEnabled());
    QVERIFY(form->Edit1->toolTip().isEmpty());
  }

  // The shown result, cut or not, and a line end: what velmora-cli prints.
  void saveWritesTheShownResult() {
    auto form = openWindow();
    startPress(*form, "2", "1000");
    form->Edit2->setText("500");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("root.txt"));
    OnDialog<QFileDialog> choose([&](QFileDialog* dialog) {
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::keyClick(form->Edit1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(choose.seen());
    QCOMPARE(readAll(path), form->Edit1->text() + u'\n');
    QCOMPARE(form->Edit1->text().size(), 502);
    // Written again over the old file.
    form->Edit2->setText("1000");
    QVERIFY(form->saveResultTo(path));
    QCOMPARE(readAll(path),
             QString::fromStdString(velmora::engine::extract("2", 1000).state.display) + u'\n');
  }

  // A folder that cannot be written to: the error box says so in the
  // window's language, and no file is left behind, half written or not.
  void saveFailureIsTold_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("ok");
    QTest::newRow("Ru")
        << false
        << QStringLiteral(
               "Не удалось сохранить результат в файл «%1»: файл не открывается для записи")
        << QStringLiteral("ОК");
    QTest::newRow("En")
        << true
        << QStringLiteral(
               "The result could not be saved to \"%1\": the file cannot be opened for writing")
        << QStringLiteral("OK");
  }

  void saveFailureIsTold() {
    QFETCH(bool, english);
    QFETCH(QString, message);
    QFETCH(QString, ok);
    auto form = openWindow();
    if (english) QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    startPress(*form, "2", "100");
    QTemporaryDir writable;
    QString folder = writable.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    // Permissions do not stop root: a folder of the kernel's does.
    if (geteuid() == 0) folder = QStringLiteral("/proc");
    const QString path = QDir(folder).filePath(QStringLiteral("root.txt"));
    QString text, button;
    OnDialog<QMessageBox> box([&](QMessageBox* shown) {
      text = shown->text();
      button = shown->buttons().front()->text();
      shown->accept();
    });
    QVERIFY(!form->saveResultTo(path));
    QVERIFY(box.seen());
    QVERIFY2(text.startsWith(message.arg(QDir::toNativeSeparators(path))), qPrintable(text));
    QVERIFY(text.endsWith(u'.'));
    QCOMPARE(button, ok);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(folder)
                .entryList({QStringLiteral("root.txt*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
    ::chmod(QFile::encodeName(writable.filePath(QStringLiteral("read-only"))).constData(), 0755);
  }

  // What assistive tools read before either language button is touched: the
  // title without the blanks that place it, the precision box by its label,
  // the pictures as pictures with their names.
  void accessibleNamesAtStart() {
    auto form = openWindow();
    QCOMPARE(accessibleNames(*form),
             (QStringList{"Извлечение кубического корня", "количество разрядов",
                          "Алгоритм извлечения кубического корня по одной цифре",
                          "Эмблема velmora", "Рассказ «Прибавка»"}));
    for (QWidget* picture : {form->Image1, form->Image2, form->Image3})
      QCOMPARE(QAccessible::queryAccessibleInterface(picture)->role(), QAccessible::Graphic);
  }

  // Qt's own texts (the entry boxes' menus) and the buttons of the window's
  // boxes follow the language buttons, and so do the names assistive tools read.
  void qtTextsFollowTheLanguage() {
    auto form = openWindow();
    const QStringList russian{"&Отменить действие", "&Повторить действие", "&Вырезать",
                              "&Копировать",        "В&ставить",           "Удалить",
                              "Выделить всё"};
    const QStringList english{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    for (int round = 0; round < 2; ++round) {
      QCOMPARE(captionsOf(form->Edit1->createStandardContextMenu()), russian);
      QCOMPARE(captionsOf(form->Edit2->createStandardContextMenu()), russian);
      QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
      QCOMPARE(captionsOf(form->Edit1->createStandardContextMenu()), english);
      QCOMPARE(captionsOf(form->Edit2->createStandardContextMenu()), english);
      QCOMPARE(form->saveResultAction()->text(), "Save result…");
      QCOMPARE(form->goToDigitAction()->text(), "Go to digit…");
      QCOMPARE(form->Edit1->accessibleName(), "Radicand and result");
      QCOMPARE(accessibleNames(*form),
               (QStringList{"Finding the cube root", "number of significant digits",
                            "The algorithm of the cube root, digit by digit",
                            "The velmora emblem", "The story \"A raise\""}));
      QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
      QCOMPARE(form->saveResultAction()->text(), "Сохранить результат…");
      QCOMPARE(form->goToDigitAction()->text(), "Перейти к знаку…");
      QCOMPARE(form->Edit1->accessibleName(), "Подкоренное выражение и результат");
      QCOMPARE(accessibleNames(*form),
               (QStringList{"Извлечение кубического корня", "количество разрядов",
                            "Алгоритм извлечения кубического корня по одной цифре",
                            "Эмблема velmora", "Рассказ «Прибавка»"}));
    }
  }
};

QTEST_MAIN(ResultTest)
#include "result_test.moc"
