// The picture boxes: natural sizes, the size toggles, which box takes a click,
// the scroll bars, and the date rule that reveals the dated picture.
#include <QScrollArea>
#include <QSignalSpy>
#include <QScrollBar>

#include "window/picture_box.h"
#include "window_fixture.h"

using velmora::test::fixedDate;
using velmora::test::openWindow;

namespace {

constexpr QSize kBox{417, 281};
constexpr QSize kAlgorithm{659, 742};
constexpr QSize kDated{513, 395};

// A click where the user sees `point` of the window's surface: the window
// decides which control lies on top there.
void clickSurface(TForm1& form, QPoint point) {
  const QPoint inWindow = form.scrollArea()->widget()->mapTo(&form, point);
  QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, inWindow);
}

bool scrollBarsShown(const TForm1& form) {
  return form.scrollArea()->horizontalScrollBar()->isVisible() &&
         form.scrollArea()->verticalScrollBar()->isVisible();
}

void revealDatedPicture(TForm1& form) {
  form.setDateSource(fixedDate(QDate(2011, 3, 15), "dd.MM.yyyy"));
  form.Timer1Timer();
  QVERIFY(form.Image3->isVisible());
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void picturesHaveTheirNaturalSizes() {
    auto form = openWindow();
    QCOMPARE(form->Image1->naturalSize(), kAlgorithm);
    QCOMPARE(form->Image2->naturalSize(), QSize(105, 120));
    QCOMPARE(form->Image3->naturalSize(), kDated);
  }

  // Each box shows the upper left part of its picture, compared with the
  // picture file kept in the tree: a missing image plugin or a wrong resource
  // path leaves a box empty and fails here.
  void boxesShowTheirPictures() {
    auto form = openWindow();
    revealDatedPicture(*form);
    const QList<std::pair<velmora::ui::PictureBox*, QString>> boxes{
        {form->Image1, "algorithm.jpg"}, {form->Image2, "decorative.jpg"}, {form->Image3, "dated.jpg"}};
    for (const auto& [box, file] : boxes) {
      const QImage picture(QStringLiteral(VELMORA_PICTURES_DIR "/") + file);
      QVERIFY2(!picture.isNull(), qPrintable("cannot decode " + file));
      const QRect part({0, 0}, picture.size().boundedTo(box->size()));
      const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
      QCOMPARE(shown.copy(part), picture.convertToFormat(QImage::Format_RGB32).copy(part));
    }
  }

  void clicksToggleBetweenBoxAndNaturalSize() {
    auto form = openWindow();
    const QPoint corner = form->Image1->pos();
    QList<QSize> sizes;
    for (int click = 0; click < 3; ++click) {
      QTest::mouseClick(form->Image1, Qt::LeftButton);
      sizes << form->Image1->size();
    }
    QCOMPARE(sizes, (QList<QSize>{kAlgorithm, kBox, kAlgorithm}));
    QCOMPARE(form->Image1->pos(), corner);
  }

  void shownDatedPictureTakesTheSharedArea() {
    auto form = openWindow();
    clickSurface(*form, {300, 200});
    QCOMPARE(form->Image1->size(), kAlgorithm);

    revealDatedPicture(*form);
    clickSurface(*form, {300, 200});
    QCOMPARE(form->Image3->size(), kDated);
    QCOMPARE(form->Image1->size(), kAlgorithm);
    // Below the dated picture the algorithm picture still answers.
    form->scrollArea()->verticalScrollBar()->setValue(200);
    clickSurface(*form, {300, 600});
    QCOMPARE(form->Image1->size(), kBox);
    QCOMPARE(form->Image3->size(), kDated);
  }

  void hiddenDatedPictureLetsClicksThrough() {
    auto form = openWindow();
    clickSurface(*form, {300, 200});
    QCOMPARE(form->Image1->size(), kAlgorithm);
    QCOMPARE(form->Image3->size(), kBox);
  }

  void scrollBarsFollowWhatReachesPastTheWindow() {
    auto form = openWindow();
    QVERIFY(!form->scrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form->scrollArea()->verticalScrollBar()->isVisible());
    form->Image1Click();
    QTRY_VERIFY(scrollBarsShown(*form));
    // The whole picture can be brought into view.
    QCOMPARE(form->scrollArea()->horizontalScrollBar()->maximum(),
             224 + kAlgorithm.width() - form->scrollArea()->viewport()->width());
    QCOMPARE(form->scrollArea()->verticalScrollBar()->maximum(),
             112 + kAlgorithm.height() - form->scrollArea()->viewport()->height());
    form->Image1Click();
    QTRY_VERIFY(!form->scrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form->scrollArea()->verticalScrollBar()->isVisible());
    form->resize(400, 300);
    QTRY_VERIFY(scrollBarsShown(*form));
  }

  void dateRule_data() {
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<bool>("due");
    // Day, month, four-digit year: from 1 July of a year ending in 10 to the
    // end of the next year.
    QTest::newRow("30.06.2010") << "30.06.2010" << false;
    QTest::newRow("01.07.2010") << "01.07.2010" << true;
    QTest::newRow("15.03.2011") << "15.03.2011" << true;
    QTest::newRow("31.12.2011") << "31.12.2011" << true;
    QTest::newRow("01.01.2012") << "01.01.2012" << false;
    QTest::newRow("15.08.2110") << "15.08.2110" << true;
    QTest::newRow("15.08.2009") << "15.08.2009" << false;
    // Year first: the month pair holds a year digit and a dash, the year pair the day.
    QTest::newRow("2024-05-11") << "2024-05-11" << true;
    QTest::newRow("2017-05-10") << "2017-05-10" << true;
    QTest::newRow("2016-05-10") << "2016-05-10" << false;
    QTest::newRow("2017-05-12") << "2017-05-12" << false;
    // Month first, no leading zeros: shorter texts never qualify.
    QTest::newRow("7/4/2010") << "7/4/2010" << false;
    QTest::newRow("12/5/2010") << "12/5/2010" << false;
    QTest::newRow("12/25/2010") << "12/25/2010" << true;
    QTest::newRow("12/05/2010") << "12/05/2010" << false;
    QTest::newRow("two-digit year") << "01.07.10" << false;
    QTest::newRow("empty") << "" << false;
    // A minus in front reads negative.
    QTest::newRow("01.-9.2010") << "01.-9.2010" << false;
  }

  void dateRule() {
    QFETCH(QString, dateText);
    QFETCH(bool, due);
    QCOMPARE(velmora::ui::datedPictureDue(dateText), due);
  }

  // The tick writes today's date in the user's short format and applies the rule.
  void timerWritesTheDateInTheUsersFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("shown");
    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy" << QDate(2010, 7, 1) << true;
    QTest::newRow("yyyy-MM-dd, the 11th") << "yyyy-MM-dd" << QDate(2024, 5, 11) << true;
    QTest::newRow("dd.MM.yyyy, the 11th") << "dd.MM.yyyy" << QDate(2024, 5, 11) << false;
    QTest::newRow("M/d/yyyy") << "M/d/yyyy" << QDate(2010, 12, 25) << true;
    QTest::newRow("M/d/yyyy, short") << "M/d/yyyy" << QDate(2010, 7, 4) << false;
  }

  void timerWritesTheDateInTheUsersFormat() {
    QFETCH(QString, format);
    QFETCH(QDate, today);
    QFETCH(bool, shown);
    auto form = openWindow();
    form->setDateSource(fixedDate(today, format));
    form->Timer1Timer();
    QCOMPARE(form->Image3->isVisible(), shown);
  }

  void datedPictureStaysWhenTheYearTurns() {
    auto form = openWindow();
    form->setDateSource(fixedDate(QDate(2011, 12, 31), "dd.MM.yyyy"));
    form->Timer1Timer();
    QVERIFY(form->Image3->isVisible());
    form->setDateSource(fixedDate(QDate(2012, 1, 1), "dd.MM.yyyy"));
    form->Timer1Timer();
    QVERIFY(form->Image3->isVisible());
  }

  // The window's own timer, running once a second, asks the date rule: here
  // it is made to tick at once, so that the test waits for no second.
  void runningTimerRevealsThePicture() {
    auto form = openWindow();
    QVERIFY(form->Image3->isHidden());
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->Timer1->interval(), 1000);
    form->setDateSource(fixedDate(QDate(2010, 7, 1), "dd.MM.yyyy"));
    QSignalSpy ticks(form->Timer1, &QTimer::timeout);
    form->Timer1->setInterval(0);
    QTRY_VERIFY(!ticks.isEmpty());
    QVERIFY(form->Image3->isVisible());
  }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
