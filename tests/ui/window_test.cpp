// The window right after start-up, its keyboard behaviour, the clear button
// and the two languages.
#include <climits>

#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include "window/picture_box.h"
#include "window_fixture.h"

using velmora::test::openWindow;
using velmora::test::startPress;

namespace {

// The title as the form first shows it: 29 blanks, the 28-letter caption and 28 blanks, 85
// characters in all, the length startsWithTheFormTexts checks.
const QString kStartupTitle = QString(29, u' ') + QStringLiteral("Извлечение кубического корня") +
                              QString(28, u' ');
// After a language button the Russian title has 30 leading blanks and no trailing ones, so it
// never equals the start-up title.
const QString kRussianTitle = QString(30, u' ') + QStringLiteral("Извлечение кубического корня");
// The English title is placed by 35 leading blanks alone.
const QString kEnglishTitle = QString(35, u' ') + QStringLiteral("Finding the cube root");

// The five captions the language buttons rewrite, in one comparable list.
QStringList captions(const TForm1& form) {
  // Order: title label, precision label, start, clear, window title; at start-up the window title
  // lacks the blank that the language buttons put before the parenthesis.
  return {form.Label1->text(), form.Label2->text(), form.Button1->text(), form.Button2->text(),
          form.windowTitle()};
}

// The sequence of widgets the Tab key visits, starting from the focus.
QList<QWidget*> tabCycle(int presses) {
  // The list starts with the current focus, so it holds presses + 1 widgets; each Tab is sent to
  // whatever has focus at that moment.
  QList<QWidget*> visited{QApplication::focusWidget()};
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  return visited;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Each test's window is destroyed by its unique_ptr, and without this the application could quit
  // when the first one closes.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void startsWithTheFormTexts() {
    auto form = openWindow();
    QCOMPARE(captions(*form), (QStringList{kStartupTitle, "количество разрядов", "пуск",
                                           "очистить", "velmora(tessaline)"}));
    QCOMPARE(form->Label1->text().size(), 85);
    QCOMPARE(form->RadioButton1->text(), "Ru");
    QCOMPARE(form->RadioButton2->text(), "En");
    QVERIFY(form->RadioButton1->isChecked());
    QVERIFY(!form->RadioButton2->isChecked());
    QCOMPARE(form->Edit1->text(), "");
    QCOMPARE(form->Edit2->text(), "10");
    // A default RootState means no run has been made yet.
    QCOMPARE(form->rootState(), velmora::engine::RootState{});
    QVERIFY(form->Image1->isVisible());
    QVERIFY(form->Image2->isVisible());
    QVERIFY(form->Image3->isHidden());
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->Timer1->interval(), 1000);
  }

  void laysOutTheWindow() {
    auto form = openWindow();
    // This is the frame geometry, border and title bar included, so the outer window stands at
    // 192,114 and measures 696 by 480.
    QCOMPARE(form->frameGeometry(), QRect(192, 114, 696, 480));
    QCOMPARE(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    QCOMPARE(form->Label1->font().pixelSize(), 21);
    for (QWidget* control : {static_cast<QWidget*>(form->Label2), static_cast<QWidget*>(form->Edit1),
                             static_cast<QWidget*>(form->Button1)})
      QCOMPARE(control->font().pixelSize(), 11);

    // Geometries are relative to the scroll area's content widget; Image1 and Image3 share one
    // rectangle.
    const QList<std::pair<QWidget*, QRect>> places{
        {form->Image1, {224, 112, 417, 281}}, {form->Image2, {56, 152, 113, 121}},
        {form->Image3, {224, 112, 417, 281}}, {form->Edit1, {56, 64, 585, 21}},
        {form->Button1, {56, 112, 73, 25}},   {form->Edit2, {56, 288, 105, 21}},
        {form->RadioButton1, {56, 352, 33, 17}}, {form->RadioButton2, {56, 376, 33, 17}},
        {form->Button2, {136, 112, 73, 25}}};
    for (const auto& [control, place] : places) QCOMPARE(control->geometry(), place);
    // Labels keep their left edge and take the size of their caption.
    QCOMPARE(form->Label1->pos(), QPoint(64, 16));
    // Labels are placed by their position only, and their size follows their sizeHint.
    QCOMPARE(form->Label2->pos(), QPoint(56, 312));
    for (QLabel* label : {form->Label1, form->Label2})
      QCOMPARE(label->size(), label->sizeHint());
    // Nothing reaches past the window at start-up.
    QVERIFY(!form->scrollArea()->horizontalScrollBar()->isVisible());
    // Both bars stay hidden because every control fits inside the 696 by 480 window.
    QVERIFY(!form->scrollArea()->verticalScrollBar()->isVisible());
  }

  void tabVisitsTheSelectedLanguageOnly() {
    auto form = openWindow();
    // Only the checked radio button is a Tab stop, and after five presses focus wraps from Button2
    // back to Edit1.
    QCOMPARE(tabCycle(5), (QList<QWidget*>{form->Edit1, form->Button1, form->Edit2,
                                           form->RadioButton1, form->Button2, form->Edit1}));
    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    // The click moved focus to the radio button, so the cycle is restarted from the entry box.
    form->Edit1->setFocus();
    QCOMPARE(tabCycle(5), (QList<QWidget*>{form->Edit1, form->Button1, form->Edit2,
                                           form->RadioButton2, form->Button2, form->Edit1}));
  }

  void enterAndEscapePressNothing() {
    auto form = openWindow();
    // Neither button is default or autoDefault, so Return and Enter in the entry box press
    // nothing, as the unchanged text and empty state show.
    for (QPushButton* button : {form->Button1, form->Button2})
      QVERIFY(!button->autoDefault() && !button->isDefault());
    form->Edit1->setText("2");
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    QTest::keyClick(form->Edit1, Qt::Key_Enter);
    QTest::keyClick(form->Edit1, Qt::Key_Escape);
    QCOMPARE(form->Edit1->text(), "2");
    QCOMPARE(form->rootState(), velmora::engine::RootState{});
  }

  // Enter on a focused push button presses it, as Space does.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
  }

  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    auto form = openWindow();
    form->Edit1->setText("2");
    form->Button1->setFocus();
    // With the precision box at its default 10, start on "2" gives the ten-digit root
    // 1,2599210498; clear then empties the entry box but keeps the computed digits.
    QTest::keyClick(form->Button1, Qt::Key(key));
    QCOMPARE(form->Edit1->text(), "1,2599210498");
    form->Button2->setFocus();
    QTest::keyClick(form->Button2, Qt::Key(key));
    QCOMPARE(form->Edit1->text(), "");
    QCOMPARE(form->rootState().rootDigits, "12599210498");
    for (QPushButton* button : {form->Button1, form->Button2})
      QVERIFY(!button->autoDefault() && !button->isDefault());
  }

  void entryBoxHoldsLongTextsWhole() {
    auto form = openWindow();
    // 100000 characters, far above QLineEdit's default maxLength of 32767, must come back
    // unchanged.
    const QString digits(100000, u'7');
    form->Edit1->setText(digits);
    QCOMPARE(form->Edit1->text(), digits);
    QCOMPARE(form->Edit2->maxLength(), INT_MAX);
  }

  void clearEmptiesTheEntryBoxOnly() {
    auto form = openWindow();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), "");
    QCOMPARE(form->rootState(), velmora::engine::RootState{});

    startPress(*form, "2", "10");
    // Clear must leave this state intact.
    const velmora::engine::RootState before = form->rootState();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), "");
    QCOMPARE(form->Edit2->text(), "10");
    QCOMPARE(form->rootState(), before);
    // The stored result comes back with the next precision change.
    form->Edit2->setText("5");
    // Precision 5 cuts the stored digits 12599210498 to five after the comma: 1,25992.
    QCOMPARE(form->Edit1->text(), "1,25992");
  }

  void languageButtonsRewriteTheCaptions() {
    auto form = openWindow();
    const QStringList startup = captions(*form);
    const QStringList russian{kRussianTitle, "количество разрядов", "пуск", "очистить",
                              "velmora (tessaline)"};
    const QStringList english{kEnglishTitle, "number of significant digits", "start", "clear",
                              "velmora (tessaline)"};
    startPress(*form, "2", "10");
    const velmora::engine::RootState state = form->rootState();

    // The selected button runs nothing when clicked again.
    QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
    // Clicking the already checked Ru button rewrites nothing, so the start-up captions, blanks
    // included, remain.
    QCOMPARE(captions(*form), startup);

    // Two rounds show that switching works repeatedly; a second click on the checked En button
    // changes nothing.
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
      QCOMPARE(captions(*form), english);
      QVERIFY(!form->RadioButton1->isChecked());
      QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
      QCOMPARE(captions(*form), english);
      QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
      QCOMPARE(captions(*form), russian);
      QVERIFY(!form->RadioButton2->isChecked());
    }
    // The title label follows its caption's size; nothing else changes.
    QCOMPARE(form->Label1->size(), form->Label1->sizeHint());
    // The label keeps its top-left corner at 64,16 whatever its new width.
    QCOMPARE(form->Label1->pos(), QPoint(64, 16));
    QCOMPARE(form->RadioButton1->text(), "Ru");
    QCOMPARE(form->RadioButton2->text(), "En");
    QCOMPARE(form->Edit1->text(), "1,2599210498");
    QCOMPARE(form->Edit2->text(), "10");
    // Language switches touch neither the entry boxes nor the computed state.
    QCOMPARE(form->rootState(), state);
  }
};

// QTEST_MAIN builds the QApplication and runs each private slot in turn; the moc include supplies
// the meta-object code for WindowTest, which is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
