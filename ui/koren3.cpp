#include "ui/koren3.h"

#include <exception>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

#include "engine/integer_reading.h"
#include "engine/precision_change.h"
#include "engine/radicand.h"
#include "ui/captions.h"
#include "ui/error_box.h"
#include "ui/picture_box.h"
#include "ui/push_button.h"
#include "ui/scroll_content.h"
#include "ui/working_window.h"

// The pictures are compiled into the window's library; a static library needs
// its resources named once to keep them.
static void initPictures() { Q_INIT_RESOURCE(velmora); }

namespace engine = velmora::engine;
namespace ui = velmora::ui;

namespace {

constexpr QPoint kFramePosition{192, 114};
constexpr QSize kOuterSize{696, 480};
constexpr QSize kPictureBoxSize{417, 281};
constexpr int kFontPixels = 11;
constexpr int kTitleFontPixels = 21;
constexpr int kTickMs = 1000;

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

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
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
  Edit1 = makeEdit(content, "Edit1", {56, 64, 585, 21}, QString());
  Button1 = makeButton(content, "Button1", {56, 112, 73, 25}, captions.start);
  Edit2 = makeEdit(content, "Edit2", {56, 288, 105, 21}, QStringLiteral("10"));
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
  connect(Edit1, &QLineEdit::customContextMenuRequested, this, &TForm1::Edit1ContextMenu);
}

// Tab reaches the language group at its selected button only.
void TForm1::keepSelectedRadioTabStop() {
  for (QRadioButton* radio : {RadioButton1, RadioButton2})
    radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TForm1::applyCaptions(const ui::Captions& captions) {
  setCaption(Label1, captions.title);
  setCaption(Label2, captions.precision);
  Button1->setText(captions.start);
  Button2->setText(captions.clear);
  setWindowTitle(captions.window);
}

engine::RunResult::Status TForm1::runAndShow(const ui::LongRun::Work& work) {
  const ui::ProgressCaptions captions =
      RadioButton2->isChecked() ? ui::englishProgress() : ui::russianProgress();
  engine::RunResult result = runner_.run(work, captions);
  if (closeAfterRun_) {
    // The window was closed while the run went on; it closes now.
    closeAfterRun_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
    return result.status;
  }
  switch (result.status) {
    case engine::RunResult::Status::Done: {
      const QString shown = QString::fromStdString(result.state.display);
      state_ = std::move(result.state);
      showResult(shown);
      break;
    }
    case engine::RunResult::Status::Failed:
      showFailure(result);
      break;
    case engine::RunResult::Status::Cancelled:
      break;
  }
  return result.status;
}

void TForm1::showFailure(const engine::RunResult& failure) {
  const ui::Messages messages =
      RadioButton2->isChecked() ? ui::englishMessages() : ui::russianMessages();
  const std::string_view text = engine::errorText(failure.error);
  ui::showError(this, failure.error == engine::Error::NotANumber
                          ? messages.notANumber
                          : QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// The handler's own work on the GUI thread, the texts of a long result among
// it, can exhaust memory as a run can: the handler then ends as a failed run.
void TForm1::handleFailures(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    showFailure(ui::failedRun(std::current_exception()));
  }
}

// A long result is read from its start: the integer part and the comma first.
void TForm1::showResult(const QString& text) {
  Edit1->setText(text);
  Edit1->setCursorPosition(0);
}

void TForm1::Button1Click() {
  handleFailures([this] {
    const std::string radicand = Edit1->text().toStdString();
    const std::int32_t precision = engine::readInteger(Edit2->text().toStdString());
    const auto status = runAndShow([&radicand, precision](const engine::RunControl& control) {
      return engine::extract(radicand, precision, control);
    });
    if (status == engine::RunResult::Status::Done) workingRadicand_ = radicand;
  });
}

void TForm1::Edit2Change() {
  // The text this change replaces: a cancelled continuation puts it back.
  const QString before = std::exchange(precisionText_, Edit2->text());
  handleFailures([this, &before] {
    const engine::PrecisionPlan plan = engine::planPrecisionChange(
        state_, Edit1->text().toStdString(), Edit2->text().toStdString());
    switch (plan.kind) {
      case engine::PrecisionPlan::Kind::Nothing:
        break;
      case engine::PrecisionPlan::Kind::Recut:
        showResult(QString::fromStdString(plan.shown));
        break;
      case engine::PrecisionPlan::Kind::Continue: {
        // The run reads a copy of the state on its own thread; the window's
        // own copy changes only once the run is over.
        const auto status = runAndShow(
            [state = state_, precision = plan.precision](const engine::RunControl& control) {
              return engine::continueRoot(state, precision, control);
            });
        if (status == engine::RunResult::Status::Cancelled) restorePrecisionText(before);
        break;
      }
    }
  });
}

// The shown result and the state already belong to `text`: it comes back
// without its change handler.
void TForm1::restorePrecisionText(const QString& text) {
  const QSignalBlocker quiet(Edit2);
  Edit2->setText(text);
  precisionText_ = text;
}

void TForm1::Button2Click() { Edit1->clear(); }

void TForm1::RadioButton1Click() { applyCaptions(ui::russianCaptions()); }

void TForm1::RadioButton2Click() { applyCaptions(ui::englishCaptions()); }

void TForm1::Image1Click() { toggleNaturalSize(Image1); }

void TForm1::Image3Click() { toggleNaturalSize(Image3); }

void TForm1::Edit1ContextMenu(const QPoint& at) {
  QMenu* menu = Edit1->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  const ui::WorkingCaptions captions =
      RadioButton2->isChecked() ? ui::englishWorking() : ui::russianWorking();
  QAction* entry = menu->addAction(captions.entry, this, &TForm1::ShowWorkingClick);
  entry->setObjectName(QStringLiteral("ShowWorking"));
  entry->setEnabled(workingRadicand_.has_value());
  menu->popup(Edit1->mapToGlobal(at));
}

void TForm1::ShowWorkingClick() {
  if (!workingRadicand_) return;
  handleFailures([this] {
    ui::showWorking(this, *workingRadicand_, state_, RadioButton2->isChecked());
  });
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
