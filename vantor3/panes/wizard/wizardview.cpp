/*
 * Builds a two-page form from one set of child widgets: the view's constructor creates the
 * controls of both pages, OnSize places them together, and the page changes by hiding one group
 * and showing the other. Clicks on the radio buttons replace the explanation text and store the
 * mode number, while the arrows move between the pages. WM_INITIALUPDATE runs the styling pass,
 * which hides the option page and lays the form out again with the new fonts. A file-level
 * pointer, set when the pane attaches the view and cleared when either goes away, backs
 * GetWizardView.
 */
#include "vantor3/panes/wizard/wizardview.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

#include "norvui/norvmainframe.h"

namespace wizard {

// Shown from the first styling pass until a radio button is clicked; clicking the first mode
// replaces it with the longer text below.
const char* const kInitialExplanation =
    "Select this mode if the center of gravity of the animal's body is to be tracked (no LED or color markers).";
const char* const kObjectContourExplanation =
    "Select this mode if the center of gravity and outline of the single animal's body is to be tracked (no LED or "
    "color markers).";
const char* const kLedExplanation =
    "Select this mode if LEDs are to be tracked, and they are the brightest objects in the image (e.g., tracking of "
    "LEDs in darkness).";
const char* const kReflectiveColorsExplanation =
    "Select this mode if color markers or LEDs are to be tracked when the arena is illuminated.";

// Stacks each page from the top with fixed gaps and gives the height left over to its text box.
// With H = 300, radio buttons 20 high, a start note of 15 and arrows of 26, the radio buttons
// start at y = 10, 40 and 70, the explanation is 139 high from y = 100, the note starts at 246 and
// the arrow at 268, ending at 294.
WizardLayout ComputeWizardLayout(int W, int H, QSize radio, QSize arrow, int hS, QSize title, int headingWidth)
{
    WizardLayout l;
    const int hR = radio.height(), wR = radio.width(), wB = arrow.width(), hB = arrow.height();
    for (int k = 0; k < 3; ++k)
        l.modes[k] = QRect((W - wR) / 2, 10 + k * (hR + 10), wR, hR);
    // The floor of 20 keeps the box usable in a low window; the note and arrow below it then run
    // past the bottom edge instead of overlapping it.
    const int hE = std::max(20, H - 3 * (hR + 20) - hS - hB);
    l.explanation = QRect(10, 3 * hR + 40, W - 20, hE);
    l.startNote = QRect(10, 3 * hR + 47 + hE, W - 20, hS);
    l.modeNext = QRect(W - wB - 10, static_cast<int>(3.4 * hR + 46 + hE + hS), wB, hB);
    const int hT = title.height(), wT = title.width();
    l.title = QRect((W - wT) / 2, 10, wT, hT);
    l.heading = QRect(10, hT + 15, headingWidth, hT);
    // For H = 300, a title 15 high and arrows of 26 this gives 214, so the box spans y = 45 to 259
    // and the buttons 269 to 295. Above the floor of 20 the buttons end 5 pixels from the bottom.
    const int hO = std::max(20, H - (2 * hT + 30) - hB);
    l.optionBox = QRect(10, 2 * hT + 15, W - 20, hO);
    const int y = 2 * hT + 25 + hO;
    l.back = QRect(10, y, wB, hB);
    l.optionNext = QRect(W - wB - 10, y, wB, hB);
    // Done shares the next arrow's rectangle, so only one of the two may be visible at a time.
    l.done = l.optionNext;
    return l;
}

} // namespace wizard

namespace {

// Not an owner. CWizardPane::AttachView sets it; the view's OnDestroy and destructor and the
// pane's destructor clear it.
CWizardView* g_wizardView = nullptr;

// Only 700 gives bold; any other weight falls back to normal.
QFont MenuFont(int weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(static_cast<QFont::Weight>(weight == 700 ? QFont::Bold : QFont::Normal));
    f.setItalic(false);
    return f;
}

// Without text the button shows only its icon; with text the icon is narrower and the text sits
// beside it.
QToolButton* ArrowButton(QWidget* parent, int id, QStyle::StandardPixmap icon, const char* text = nullptr)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString("wizard-%1").arg(id));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(text ? QSize(16, 16) : QSize(22, 16));
    b->setToolButtonStyle(text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    if (text)
        b->setText(text);
    // This size matters beyond the first display: OnSize reads it back from m_back and applies it
    // to all four buttons.
    b->resize(40, 26);
    return b;
}

QLabel* Label(QWidget* parent, int id, const char* text, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString("wizard-%1").arg(id));
    l->setAlignment(align | Qt::AlignVCenter);
    l->adjustSize();
    return l;
}

// Returns the box it was given, so the constructor can create, set up and store it in one
// expression.
QPlainTextEdit* TextBox(QPlainTextEdit* e, int id)
{
    e->setObjectName(QString("wizard-%1").arg(id));
    e->setReadOnly(true);
    e->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);  // the static edge
    return e;
}

} // namespace

CColoredEditBox::CColoredEditBox(QWidget* parent) : QPlainTextEdit(parent)
{
    QPalette pal = palette();
    // Base is the palette role that text edits paint behind their text.
    pal.setColor(QPalette::Base, QColor(kRed, kGreen, kBlue));
    setPalette(pal);
    setAutoFillBackground(true);
}

// The window check makes a view that is registered but has no window count as closed.
CWizardView* GetWizardView() { return g_wizardView && g_wizardView->GetSafeHwnd() ? g_wizardView : nullptr; }

CWizardView::CWizardView(QWidget* parent)
{
    // The form: resizes lay the controls out again.
    auto* form = NewFormWindow(parent, [this](QWidget& w) { OnSize(w.width(), w.height()); });
    const char* texts[3] = {"Object Contour Tracking", "LED Tracking", "Reflective Colors Tracking"};
    for (int k = 0; k < 3; ++k) {
        m_modes[k] = new QRadioButton(texts[k], form);
        // Relies on the three mode ids being consecutive, in the same order as the texts.
        m_modes[k]->setObjectName(QString("wizard-%1").arg(wizard::kObjectContourMode + k));
        m_modes[k]->adjustSize();
    }
    m_back = ArrowButton(form, wizard::kBack, QStyle::SP_ArrowLeft);
    m_optionNext = ArrowButton(form, wizard::kOptionNext, QStyle::SP_ArrowRight);
    m_modeNext = ArrowButton(form, wizard::kModeNext, QStyle::SP_ArrowRight);
    m_done = ArrowButton(form, wizard::kDone, QStyle::SP_DialogApplyButton, "Done");
    m_title = Label(form, wizard::kTitle, "Object Contour Wizard", Qt::AlignHCenter);
    m_heading = Label(form, wizard::kOptionHeading, "Option Title", Qt::AlignLeft);
    m_startNote = Label(form, wizard::kStartNote, "Clicking Start button will reset all of the parameters to their default.",
                        Qt::AlignHCenter);
    m_explanation = TextBox(new QPlainTextEdit(form), wizard::kExplanation);
    // The downcast holds because TextBox returns the very object passed in.
    m_optionBox = static_cast<CColoredEditBox*>(TextBox(new CColoredEditBox(form), wizard::kOptionBox));
    // The clicked signal fires for user clicks but not for setChecked, so preselecting a mode
    // leaves the initial explanation in place. With the form as context, the connections end when
    // it is destroyed.
    QObject::connect(m_modes[0], &QRadioButton::clicked, form, [this] { OnObjectContourMode(); });
    QObject::connect(m_modes[1], &QRadioButton::clicked, form, [this] { OnLedMode(); });
    QObject::connect(m_modes[2], &QRadioButton::clicked, form, [this] { OnReflectiveColorsMode(); });
    QObject::connect(m_modeNext, &QToolButton::clicked, form, [this] { OnNextPage(); });
    QObject::connect(m_back, &QToolButton::clicked, form, [this] { OnBack(); });
    QObject::connect(m_optionNext, &QToolButton::clicked, form, [this] { OnOptionNext(); });
    QObject::connect(m_done, &QToolButton::clicked, form, [this] { OnDone(); });
    CreateWnd(form);
}

CWizardView::~CWizardView()
{
    // Clears the pointer only if it still names this view, so a view registered later stays
    // registered.
    if (g_wizardView == this)
        g_wizardView = nullptr;
}

void CWizardView::OnDestroy()
{
    if (g_wizardView == this)
        g_wizardView = nullptr;
}

void CWizardView::OnInitialUpdate()
{
    // The controls exist from the constructor: every pass styles them.
    const QFont normal = MenuFont(400), bold = MenuFont(700);
    for (QRadioButton* b : m_modes)
        b->setFont(normal);
    // Runs on the first pass only; later passes keep the chosen mode and its explanation. The
    // checked first button matches m_mode's starting value of 1.
    if (!m_initialised) {
        m_modes[0]->setChecked(true);
        m_explanation->setPlainText(wizard::kInitialExplanation);
        m_initialised = true;
    }
    // Must follow the loop above, which sets all three buttons to the normal font.
    m_modes[0]->setFont(bold);
    for (QToolButton* b : {m_back, m_optionNext, m_modeNext, m_done})
        b->setFont(normal);
    m_title->setFont(bold);
    m_heading->setFont(normal);
    m_startNote->setFont(normal);
    m_explanation->setFont(normal);
    m_optionBox->setFont(normal);
    for (QWidget* w : std::initializer_list<QWidget*>{m_back, m_optionNext, m_done, m_optionBox, m_title, m_heading})
        w->hide();
    // The fonts change the size hints that the layout is computed from, so the controls are placed
    // again.
    if (QWidget* form = GetWidget())
        OnSize(form->width(), form->height());
}

void CWizardView::OnSize(int w, int h)
{
    // The form gets its resize callback before the controls are created, so a null first button
    // means there is nothing to place yet.
    if (!m_modes[0])
        return;
    // Takes the largest width and height of the three buttons, so they share a left edge although
    // one is bold. Widths of 150, 90 and 170 give 170, which in a form 350 wide puts all three at
    // x = 90.
    QSize radio(0, 0);
    for (QRadioButton* b : m_modes)
        radio = radio.expandedTo(b->sizeHint());
    const wizard::WizardLayout l =
        wizard::ComputeWizardLayout(w, h, radio, m_back->size(), m_startNote->sizeHint().height(),
                                    m_title->sizeHint(), m_heading->sizeHint().width());
    // Hidden controls are placed as well, so changing pages needs no new layout.
    for (int k = 0; k < 3; ++k)
        m_modes[k]->setGeometry(l.modes[k]);
    m_explanation->setGeometry(l.explanation);
    m_startNote->setGeometry(l.startNote);
    m_modeNext->setGeometry(l.modeNext);
    m_title->setGeometry(l.title);
    m_heading->setGeometry(l.heading);
    m_optionBox->setGeometry(l.optionBox);
    m_back->setGeometry(l.back);
    m_optionNext->setGeometry(l.optionNext);
    m_done->setGeometry(l.done);
}

void CWizardView::OnObjectContourMode()
{
    m_explanation->setPlainText(wizard::kObjectContourExplanation);
    m_mode = 1;
}

void CWizardView::OnLedMode()
{
    m_explanation->setPlainText(wizard::kLedExplanation);
    m_mode = 2;
}

void CWizardView::OnReflectiveColorsMode()
{
    m_explanation->setPlainText(wizard::kReflectiveColorsExplanation);
    m_mode = 3;
}

void CWizardView::OnNextPage()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_modes[0], m_modes[1], m_modes[2], m_modeNext, m_startNote,
                                                      m_explanation})
        w->hide();
    // Each visit to the option page starts with the next arrow, even if an earlier one ended with
    // Done showing.
    m_done->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_back, m_optionNext, m_optionBox, m_title, m_heading})
        w->show();
}

void CWizardView::OnOptionNext()
{
    // The option page is the last one: its next arrow gives way to the Done button, which ends
    // the wizard.
    m_optionNext->hide();
    m_done->show();
}

void CWizardView::OnBack()
{
    // Back to the mode page, as it was left (the chosen mode and its explanation stay).
    for (QWidget* w : std::initializer_list<QWidget*>{m_back, m_optionNext, m_done, m_optionBox, m_title, m_heading})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_modes[0], m_modes[1], m_modes[2], m_modeNext, m_startNote,
                                                      m_explanation})
        w->show();
}

// The message is posted, not handled within the click; without a main frame the click does
// nothing.
void CWizardView::OnDone()
{
    if (CNorvMainFrame* frame = CNorvMainFrame::GetMainFrame())
        frame->PostMessage(WM_USER + 5, 0, 0);
}

// Tests the box's own hidden flag rather than its visibility on screen, so the answer stays true
// while a parent window is hidden.
bool CWizardView::IsOptionPageShown() const { return m_optionBox && !m_optionBox->isHidden(); }

std::string CWizardView::GetExplanation() const { return m_explanation->toPlainText().toStdString(); }

// An id that names no control, such as 1503 or 1509, gives null.
QWidget* CWizardView::GetControl(int id) const
{
    switch (id) {
    case wizard::kObjectContourMode: return m_modes[0];
    case wizard::kLedMode: return m_modes[1];
    case wizard::kReflectiveColorsMode: return m_modes[2];
    case wizard::kModeNext: return m_modeNext;
    case wizard::kBack: return m_back;
    case wizard::kOptionNext: return m_optionNext;
    case wizard::kTitle: return m_title;
    case wizard::kOptionHeading: return m_heading;
    case wizard::kExplanation: return m_explanation;
    case wizard::kOptionBox: return m_optionBox;
    case wizard::kStartNote: return m_startNote;
    case wizard::kDone: return m_done;
    default: return nullptr;
    }
}

LRESULT CWizardView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handled completely here; the base class does not see this message.
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return ui::CWnd::OnMessage(msg, wParam, lParam);
}

// ---- the pane --------------------------------------------------------------------------------------

CWizardPane::CWizardPane() : CNorvPane(kWizardPaneId)
{
    // The pane gets a factory rather than a view, so the view is built when the factory is called
    // with its parent.
    SetViewClass([](QWidget* parent) { return std::make_unique<CWizardView>(parent); });
}

CWizardPane::~CWizardPane() { g_wizardView = nullptr; }

void CWizardPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A view of another type, or null, leaves the registered pointer unchanged.
    if (auto* v = dynamic_cast<CWizardView*>(view))
        g_wizardView = v;
}
