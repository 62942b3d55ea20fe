#include "window/koren3.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

#include "engine/integer_reading.h"
#include "engine/memory.h"
#include "engine/precision_change.h"
#include "engine/radicand.h"
#include "window/captions.h"
#include "entry_box/entry_box.h"
#include "window/error_box.h"
#include "runs/input_hold.h"
#include "window/picture_box.h"
#include "window/push_button.h"
#include "window/scroll_content.h"
#include "window/working_window.h"

// The pictures are compiled into the window's library; a static library needs
// its resources named once to keep them.
static void initPictures() { Q_INIT_RESOURCE(velmora); }

namespace engine = velmora::engine;
namespace ui = velmora::ui;

namespace {

// The entry box keeps a pasted line end or blanks around a number, as
// QLineEdit keeps them (and shows them as blanks); the start press reads the
// number inside them, so that a number copied from a terminal with its line
// end is taken as it was meant. Blanks inside the number are still refused.
std::string radicandIn(const ui::EntryText& text) {
  if (!text.isAscii()) return text.toQString().trimmed().toStdString();
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  const std::string_view bytes = text.ascii();
  const std::size_t first = bytes.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(bytes.substr(first, bytes.find_last_not_of(kBlanks) - first + 1));
}

constexpr QPoint kFramePosition{192, 114};
constexpr QSize kOuterSize{696, 480};
constexpr QSize kPictureBoxSize{417, 281};
constexpr int kFontPixels = 11;
constexpr int kTitleFontPixels = 21;
constexpr int kTickMs = 1000;
// What showing a result costs beyond the root state, whose display copy the
// entry box shows without a copy of its own: per character, a copy of the
// text for another program (Qt's clipboard and drag take UTF-16, the X
// selection hands over UTF-8) and the box's blocks (24 bytes for 512
// characters); and a fixed allowance for the working page and the layouts
// of the blocks in view.
constexpr std::uint64_t kShowBytesPerCharacter = 3;
constexpr std::uint64_t kShowFixedBytes = std::uint64_t{8} << 20;
// A file is written in pieces of this size.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

QFont sansSerif(int pixels) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

// A label keeps its left edge and takes the size of its caption.
void setCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

QLabel* makeLabel(QWidget* parent, const char* name, QPoint at, const QString& caption) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->move(at);
  setCaption(label, caption);
  return label;
}

ui::PictureBox* makePicture(QWidget* parent, const char* name, const QString& picture,
                            QRect place) {
  auto* box = new ui::PictureBox(picture, parent);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(place);
  return box;
}

ui::EntryBox* makeEntryBox(QWidget* parent, const char* name, QRect place) {
  auto* edit = new ui::EntryBox(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(place);
  // Dragging a selection out of the box, into another program or elsewhere
  // in the box, as the box takes drops.
  edit->setDragEnabled(true);
  return edit;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, QRect place, const QString& text) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(place);
  // A result of a million digits is shown whole; Qt would cut it at 32767.
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setText(text);
  return edit;
}

// Enter presses the focused button; Enter and Escape elsewhere press nothing.
QPushButton* makeButton(QWidget* parent, const char* name, QRect place, const QString& caption) {
  auto* button = new ui::PushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(place);
  return button;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, QRect place, const QString& caption) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(QLatin1String(name));
  radio->setGeometry(place);
  return radio;
}

// Numbers written as the window's language writes them.
QLocale numberLocale(bool english) {
  return english ? QLocale(QLocale::English) : QLocale(QLocale::Russian);
}

// Box size and the picture's natural size, in turn.
void toggleNaturalSize(ui::PictureBox* box) {
  if (!box->autoSize()) {
    box->setAutoSize(true);
    return;
  }
  box->setAutoSize(false);
  box->resize(kPictureBoxSize);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), state_(std::make_shared<const engine::RootState>()) {
  initPictures();
  setObjectName(QStringLiteral("Form1"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/window-icon.png")));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setFont(sansSerif(kFontPixels));

  // The scroll area fills the window (resizeEvent); a layout here would also
  // put a minimum size on the window, which the window does not have.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* content = new ui::ScrollContent;
  createControls(content);
  scroll_->setWidget(content);

  applyCaptions(ui::startupCaptions());
  move(kFramePosition);
  resize(kOuterSize);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTickMs);
  // "Ru" and "10" are in place before any handler is bound: none runs now.
  precisionText_ = Edit2->text();
  bindHandlers();
  applyLanguage();
  Timer1->start();
  Edit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::createControls(QWidget* content) {
  const ui::Captions captions = ui::startupCaptions();
  Label1 = makeLabel(content, "Label1", {64, 16}, captions.title);
  Label1->setFont(sansSerif(kTitleFontPixels));
  Label1->adjustSize();
  Image1 = makePicture(content, "Image1", QStringLiteral(":/pictures/algorithm.jpg"),
                       {{224, 112}, kPictureBoxSize});
  Label2 = makeLabel(content, "Label2", {56, 312}, captions.precision);
  Image2 = makePicture(content, "Image2", QStringLiteral(":/pictures/decorative.jpg"),
                       {56, 152, 113, 121});
  Image3 = makePicture(content, "Image3", QStringLiteral(":/pictures/dated.jpg"),
                       {{224, 112}, kPictureBoxSize});
  Image3->hide();
  Edit1 = makeEntryBox(content, "Edit1", {56, 64, 585, 21});
  Button1 = makeButton(content, "Button1", {56, 112, 73, 25}, captions.start);
  Edit2 = makeEdit(content, "Edit2", {56, 288, 105, 21}, QStringLiteral("10"));
  // The label under the precision box names it for assistive tools, in
  // either language.
  Label2->setBuddy(Edit2);
  RadioButton1 = makeRadio(content, "RadioButton1", {56, 352, 33, 17}, QStringLiteral("Ru"));
  RadioButton2 = makeRadio(content, "RadioButton2", {56, 376, 33, 17}, QStringLiteral("En"));
  Button2 = makeButton(content, "Button2", {136, 112, 73, 25}, captions.clear);

  auto* language = new QButtonGroup(this);
  language->setExclusive(true);
  language->addButton(RadioButton1);
  language->addButton(RadioButton2);
  RadioButton1->setChecked(true);
  keepSelectedRadioTabStop();

  // The scroll area would otherwise take the focus chain's first place.
  scroll_->setFocusPolicy(Qt::NoFocus);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Edit2);
  setTabOrder(Edit2, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, Button2);
}

void TForm1::bindHandlers() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // Every change of the text, typed, pasted, cut or undone.
  connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
  // A language handler runs only when its button becomes the selected one.
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool selected) {
    keepSelectedRadioTabStop();
    if (selected) RadioButton1Click();
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool selected) {
    keepSelectedRadioTabStop();
    if (selected) RadioButton2Click();
  });
  connect(Image1, &ui::PictureBox::clicked, this, &TForm1::Image1Click);
  connect(Image3, &ui::PictureBox::clicked, this, &TForm1::Image3Click);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Edit1, &ui::EntryBox::customContextMenuRequested, this, &TForm1::Edit1ContextMenu);
  // What the user puts in Edit1 is theirs: a precision change leaves it be.
  connect(Edit1, &ui::EntryBox::textEdited, this, [this](bool inserted) {
    if (inserted) programText_ = false;
    resultNoLongerShown();
  });
  connect(Edit1, &ui::EntryBox::cursorPositionChanged, this, &TForm1::showDigitAtCursor);
  connect(Edit1, &ui::EntryBox::outOfMemory, this,
          [this] { showFailure(engine::Error::OutOfMemory); });

  goToDigit_ = new QAction(this);
  goToDigit_->setObjectName(QStringLiteral("GoToDigit"));
  goToDigit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  goToDigit_->setShortcutContext(Qt::WindowShortcut);
  connect(goToDigit_, &QAction::triggered, this, &TForm1::GoToDigitClick);
  saveResult_ = new QAction(this);
  saveResult_->setObjectName(QStringLiteral("SaveResult"));
  saveResult_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  saveResult_->setShortcutContext(Qt::WindowShortcut);
  connect(saveResult_, &QAction::triggered, this, &TForm1::SaveResultClick);
  addActions({goToDigit_, saveResult_});
  resultShownChanged();
}

// Tab reaches the language group at its selected button only.
void TForm1::keepSelectedRadioTabStop() {
  for (QRadioButton* radio : {RadioButton1, RadioButton2})
    radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TForm1::applyCaptions(const ui::Captions& captions) {
  setCaption(Label1, captions.title);
  // The blanks that place the title are no part of what it says.
  Label1->setAccessibleName(captions.title.trimmed());
  setCaption(Label2, captions.precision);
  Button1->setText(captions.start);
  Button2->setText(captions.clear);
  setWindowTitle(captions.window);
}

bool TForm1::english() const { return RadioButton2->isChecked(); }

// Everything else that speaks the window's language follows the buttons:
// Qt's own texts, the entry box's entries and name, an open working page.
void TForm1::applyLanguage() {
  useQtRussian(!english());
  const ui::ResultCaptions captions = english() ? ui::englishResult() : ui::russianResult();
  goToDigit_->setText(captions.goTo);
  saveResult_->setText(captions.save);
  Edit1->setAccessibleName(captions.entryName);
  Image1->setAccessibleName(captions.algorithmName);
  Image2->setAccessibleName(captions.decorationName);
  Image3->setAccessibleName(captions.datedName);
  showDigitAtCursor();
  refreshWorking();
}

void TForm1::useQtRussian(bool russian) {
  if (!russian) {
    QCoreApplication::removeTranslator(&qtRussian_);
    return;
  }
  // Debian ships Qt's translations apart (qt6-translations-l10n); without
  // them Qt's texts stay English.
  if (!qtRussianLoaded_)
    qtRussianLoaded_ =
        qtRussian_.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (qtRussianLoaded_) QCoreApplication::installTranslator(&qtRussian_);
}

engine::RunResult::Status TForm1::runAndShow(const ui::LongRun::Work& work,
                                             std::optional<std::string> radicand) {
  const ui::ProgressCaptions captions = english() ? ui::englishProgress() : ui::russianProgress();
  engine::RunResult result = runner_.run(work, captions);
  if (closeAfterRun_) {
    // The window was closed while the run went on; it closes now.
    closeAfterRun_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
    return result.status;
  }
  switch (result.status) {
    case engine::RunResult::Status::Done: {
      auto state = std::make_shared<const engine::RootState>(std::move(result.state));
      const auto length = static_cast<qsizetype>(state->display.size());
      showResult(std::move(state), length, std::move(radicand));
      break;
    }
    case engine::RunResult::Status::Failed:
      showFailure(result.error);
      break;
    case engine::RunResult::Status::Cancelled:
      break;
  }
  return result.status;
}

void TForm1::showFailure(engine::Error error) {
  const ui::Messages messages = english() ? ui::englishMessages() : ui::russianMessages();
  const std::string_view text = engine::errorText(error);
  ui::showError(this,
                error == engine::Error::NotANumber   ? messages.notANumber
                : error == engine::Error::Unexpected ? messages.unexpected
                : QString::fromUtf8(text.data(), qsizetype(text.size())),
                messages.ok);
}

// The handler's own work on the GUI thread, the texts of a long result among
// it, can exhaust memory as a run can: the handler then ends as a failed run.
void TForm1::handleFailures(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    showFailure(ui::failedRun(std::current_exception()).error);
  }
}

// A long result is read from its start: the integer part and the comma first.
// Edit1 shows the state's display copy itself, so that showing a result
// copies nothing; should showing fail, the state and the working's radicand
// stay as they were.
void TForm1::showResult(std::shared_ptr<const engine::RootState> state, qsizetype length,
                        std::optional<std::string> radicand) {
  std::shared_ptr<const std::string> display(state, &state->display);
  Edit1->setText(ui::EntryText(std::move(display), length));
  state_ = std::move(state);
  // The radicand goes with its state: the working page below reads both.
  if (radicand) workingRadicand_ = std::move(*radicand);
  shownLength_ = length;
  const std::size_t comma = state_->display.find(',');
  comma_ = comma == std::string::npos ? -1 : static_cast<qsizetype>(comma);
  Edit1->setCursorPosition(0);
  programText_ = true;
  resultShown_ = true;
  resultShownChanged();
  refreshWorking();
}

bool TForm1::roomToShow(qint64 characters) {
  const auto bytes =
      static_cast<std::uint64_t>(std::max<qint64>(characters, 0)) * kShowBytesPerCharacter +
      kShowFixedBytes;
  if (engine::memoryAvailable(bytes)) return true;
  showFailure(engine::Error::OutOfMemory);
  return false;
}

void TForm1::Button1Click() {
  // A start press made while a run went on is dropped (what was typed then
  // still lands): it would take the root of the result just shown.
  if (ui::InputHold::replaying()) return;
  handleFailures([this] {
    std::string radicand = radicandIn(Edit1->content());
    const std::int32_t precision = engine::readInteger(Edit2->text().toStdString());
    // The result has at most as many characters as the radicand and the
    // digits asked for, and a comma.
    if (!roomToShow(static_cast<qint64>(radicand.size()) + std::max(precision, 0) + 2)) return;
    const ui::LongRun::Work work = ui::LongRun::Work::extraction(radicand, precision);
    runAndShow(work, std::move(radicand));
  });
}

void TForm1::Edit2Change() {
  // The text this change replaces: a cancelled continuation puts it back.
  const QString before = std::exchange(precisionText_, Edit2->text());
  // What the user typed or pasted into Edit1 since the window last put a
  // result there is theirs: the precision changes, and the next start press
  // takes the root of what they typed.
  if (!programText_) return;
  handleFailures([this, &before] {
    const ui::EntryText& shown = Edit1->content();
    // The display copy is ASCII: a text with any other character is no
    // beginning of it. A text that had one keeps its UTF-16 form once it is
    // gone (the box emptied by the clear button): its characters are ASCII.
    std::string narrowed;
    if (!shown.isAscii()) {
      for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i).unicode() >= 0x80) return;
      narrowed = shown.toUtf8();
    }
    const engine::PrecisionPlan plan = engine::planPrecisionChange(
        *state_, shown.isAscii() ? shown.ascii() : std::string_view(narrowed),
        Edit2->text().toStdString());
    switch (plan.kind) {
      case engine::PrecisionPlan::Kind::Nothing:
        break;
      case engine::PrecisionPlan::Kind::Recut:
        showResult(state_, static_cast<qsizetype>(plan.shownLength));
        break;
      case engine::PrecisionPlan::Kind::Continue: {
        const auto integerPart =
            static_cast<qint64>(state_->display.size()) - state_->fractionDigits;
        if (!roomToShow(integerPart + 1 + plan.precision)) break;
        // The run reads the state where it lies, on its own thread or in the
        // worker, never a copy (at 10,000,000 digits two copies kept the
        // worker waiting 80 ms); the window's state is replaced only once
        // the run is over.
        const auto status = runAndShow(ui::LongRun::Work::continuation(
            state_, workingRadicand_.value_or(std::string()), plan.precision));
        if (status == engine::RunResult::Status::Cancelled) restorePrecisionText(before);
        break;
      }
    }
  });
}

// The shown text and the state already belong to `text`: it comes back
// without its change handler.
void TForm1::restorePrecisionText(const QString& text) {
  const QSignalBlocker quiet(Edit2);
  Edit2->setText(text);
  precisionText_ = text;
}

void TForm1::Button2Click() {
  Edit1->clear();
  programText_ = true;
  resultNoLongerShown();
}

void TForm1::RadioButton1Click() {
  applyCaptions(ui::russianCaptions());
  applyLanguage();
}

void TForm1::RadioButton2Click() {
  applyCaptions(ui::englishCaptions());
  applyLanguage();
}

void TForm1::Image1Click() { toggleNaturalSize(Image1); }

void TForm1::Image3Click() { toggleNaturalSize(Image3); }

qsizetype TForm1::shownComma() const {
  if (!resultShown_ || comma_ < 0 || comma_ >= Edit1->length()) return -1;
  return comma_;
}

void TForm1::resultNoLongerShown() {
  if (!resultShown_) return;
  resultShown_ = false;
  resultShownChanged();
}

// Save and "go to digit" are there while Edit1 shows a result (the second
// while it has digits after the comma); the tooltip follows.
void TForm1::resultShownChanged() {
  saveResult_->setEnabled(resultShown_ && Edit1->length() > 0);
  const qsizetype comma = shownComma();
  goToDigit_->setEnabled(comma >= 0 && Edit1->length() > comma + 1);
  showDigitAtCursor();
}

QString TForm1::digitAtCursor() const {
  const qsizetype comma = shownComma();
  const qsizetype n = comma < 0 ? 0 : Edit1->cursorPosition() - comma - 1;
  if (n < 1) return {};
  const ui::ResultCaptions captions = english() ? ui::englishResult() : ui::russianResult();
  const QLocale numbers = numberLocale(english());
  return captions.digitAt.arg(numbers.toString(static_cast<qlonglong>(n)));
}

// While the cursor stands in a result, the tooltip of Edit1 says which digit
// after the comma it follows.
void TForm1::showDigitAtCursor() { Edit1->setToolTip(digitAtCursor()); }

void TForm1::Edit1ContextMenu(const QPoint& at) {
  QMenu* menu = Edit1->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Where the cursor stands, first: the menu opens next to it.
  const QString where = digitAtCursor();
  if (!where.isEmpty()) {
    auto* place = new QAction(where, menu);
    place->setObjectName(QStringLiteral("DigitAtCursor"));
    place->setEnabled(false);
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    menu->insertAction(first, place);
    menu->insertSeparator(first);
  }
  menu->addSeparator();
  const ui::WorkingCaptions captions = english() ? ui::englishWorking() : ui::russianWorking();
  QAction* entry = menu->addAction(captions.entry, this, &TForm1::ShowWorkingClick);
  entry->setObjectName(QStringLiteral("ShowWorking"));
  entry->setEnabled(workingRadicand_.has_value());
  menu->addAction(goToDigit_);
  menu->addAction(saveResult_);
  menu->popup(Edit1->mapToGlobal(at));
}

std::optional<QString> TForm1::workingPageNow() const {
  if (!workingRadicand_) return std::nullopt;
  // The working of the result the window last showed: its digits, its text.
  const std::string& display = state_->display;
  const auto shown =
      static_cast<std::size_t>(std::clamp<qsizetype>(shownLength_, 0, qsizetype(display.size())));
  const std::int64_t digits = comma_ < 0 || static_cast<std::size_t>(comma_) >= shown
                                  ? 0
                                  : static_cast<std::int64_t>(shown) - comma_ - 1;
  return ui::workingPage(*workingRadicand_, digits, std::string_view(display).substr(0, shown),
                         english());
}

void TForm1::ShowWorkingClick() {
  if (!workingRadicand_) return;
  handleFailures([this] {
    const std::optional<QString> page = workingPageNow();
    if (!page) return;
    if (working_ == nullptr) working_ = new ui::WorkingWindow(this);
    const ui::WorkingCaptions captions = english() ? ui::englishWorking() : ui::russianWorking();
    working_->showPage(captions.window, *page);
  });
}

// An open working page follows the result shown and the language.
void TForm1::refreshWorking() {
  if (working_ == nullptr || !workingRadicand_) return;
  handleFailures([this] {
    const std::optional<QString> page = workingPageNow();
    if (!page) return;
    const ui::WorkingCaptions captions = english() ? ui::englishWorking() : ui::russianWorking();
    working_->followPage(captions.window, *page);
  });
}

bool TForm1::goToDigit(qint64 n) {
  const qsizetype comma = shownComma();
  if (comma < 0 || n < 1 || n > Edit1->length() - comma - 1) return false;
  Edit1->setFocus(Qt::OtherFocusReason);
  // The cursor after the digit, in the middle of the view: the digit and
  // its neighbours on both sides in sight.
  Edit1->setCursorPositionCentred(comma + 1 + static_cast<qsizetype>(n));
  return true;
}

void TForm1::GoToDigitClick() {
  const qsizetype comma = shownComma();
  if (comma < 0) return;
  const qint64 last = Edit1->length() - comma - 1;
  if (last < 1) return;
  const ui::ResultCaptions captions = english() ? ui::englishResult() : ui::russianResult();
  const QLocale numbers = numberLocale(english());
  const int most = static_cast<int>(std::min<qint64>(last, std::numeric_limits<int>::max()));
  const int now =
      static_cast<int>(std::clamp<qint64>(Edit1->cursorPosition() - comma - 1, 1, most));
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("GoToDigitDialog"));
  dialog.setWindowTitle(captions.goToTitle);
  dialog.setLabelText(captions.goToLabel.arg(numbers.toString(most)));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(1, most);
  dialog.setIntValue(now);
  const ui::Messages messages = english() ? ui::englishMessages() : ui::russianMessages();
  dialog.setOkButtonText(messages.ok);
  if (dialog.exec() == QDialog::Accepted) goToDigit(dialog.intValue());
}

void TForm1::SaveResultClick() {
  if (!resultShown_) return;
  const ui::ResultCaptions captions = english() ? ui::englishResult() : ui::russianResult();
  const QString path = QFileDialog::getSaveFileName(
      this, captions.saveTitle, QDir::home().filePath(captions.saveName), captions.saveFilter);
  if (!path.isEmpty()) saveResultTo(path);
}

// The shown result and a line end, as velmora-cli prints it; through a file
// of its own that takes the name only once all of it is written, so that a
// failure leaves no half-written file.
bool TForm1::saveResultTo(const QString& path) {
  if (!resultShown_) return false;
  bool saved = false;
  handleFailures([&] {
    const std::string_view text = Edit1->content().ascii();
    QSaveFile file(path);
    const ui::Messages messages = english() ? ui::englishMessages() : ui::russianMessages();
    QString why;
    if (!file.open(QIODevice::WriteOnly)) {
      why = messages.cannotOpen;
    } else {
      for (std::size_t at = 0; at < text.size() && why.isEmpty(); at += kWritePiece) {
        const std::string_view piece = text.substr(at, kWritePiece);
        if (file.write(piece.data(), static_cast<qint64>(piece.size())) !=
            static_cast<qint64>(piece.size()))
          why = messages.cannotWrite;
      }
      if (why.isEmpty() && file.write("\n", 1) != 1) why = messages.cannotWrite;
      if (why.isEmpty() && !file.commit()) why = messages.cannotReplace;
    }
    if (!why.isEmpty()) {
      QString detail = file.errorString();
      while (detail.endsWith(u'.')) detail.chop(1);
      if (!detail.isEmpty()) why += QStringLiteral(" (") + detail + u')';
      ui::showError(this, messages.saveFailed.arg(QDir::toNativeSeparators(path), why),
                    messages.ok);
      return;
    }
    saved = true;
  });
  return saved;
}

void TForm1::Timer1Timer() {
  // Once shown, the dated picture stays: nothing hides it again.
  if (ui::datedPictureDue(dates_.dateText())) Image3->show();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (runner_.busy()) {
    // Stop the run first; the handler that waits for it closes the window.
    closeAfterRun_ = true;
    runner_.cancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_->setGeometry(rect());
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!frameFitted_) QTimer::singleShot(0, this, &TForm1::fitFrame);
}

// A window manager frames the window after it is shown; its frame's size is
// known once the framed window has moved into place.
void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!frameFitted_) fitFrame();
}

// Outer size and frame position as laid out, whatever the frame takes.
void TForm1::fitFrame() {
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  frameFitted_ = true;
  resize(kOuterSize - frame);
  move(kFramePosition);
}
