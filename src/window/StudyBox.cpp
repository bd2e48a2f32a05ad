/*
 * Builds the study controls and carries their contents through three forms: Setup copies them out
 * as typed, Choice parses what the chosen study needs, and Plan converts a solve's target to the
 * engine's unit and hands the choice to PlanStudy. SetSetup is the reverse of Setup and puts a
 * kept set-up back into the controls. Combo indexes serve directly as study kind, design kind and
 * variable index, so the order of the items matters. Refusals travel as exceptions up to Plan,
 * which shows them in a message box. Modified goes out for the user's changes only, not for those
 * SetSetup makes.
 */
#include "window/StudyBox.h"

#include "study/DesignRequest.h"
#include "study/PointList.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace {

// The rightmost controls of the pages end here: 200 + 77, 254 + 23 and 178 + 99 all give 277.
constexpr int PageWidth = 277;
// TargetCombo lists these columns in this order, so a combo index is a position here: Setup maps
// index 2 to rcDBo, and SetSetup maps rcDBo back to 2.
constexpr int TargetColumns[] = {rcQt, rcQs, rcDBo, rcWBo};

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A control with its caption just above it, as the window's labeled edits.
template <class T>
T* Captioned(T* control, const char* name, const QString& caption, QRect place)
{
    // The control must already have its parent, since the caption is placed on the same one. With
    // y = 18 the caption covers 2 to 16, which leaves two pixels above the control; a smaller y
    // would cut it off at the page's top.
    Named(control, name)->setGeometry(place);
    auto* label = new QLabel(caption, control->parentWidget());
    label->setGeometry(place.x(), place.y() - 16, place.width(), 14);
    label->setBuddy(control);
    return control;
}

QString Latin1(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A number typed with the user's decimal separator, or with a point as files and koru-sweep write it.
std::optional<double> ReadNumber(const QString& text)
{
    bool ok = false;
    // The user's locale goes first, so text that both locales can read takes the user's meaning;
    // the C locale is tried only when that fails.
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Text such as "inf" or "nan" can convert without error, so finiteness is checked as well.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

TStudyBox::TStudyBox(QWidget* parent) : QGroupBox(tr("Study"), parent)
{
    setObjectName(QStringLiteral("StudyBox"));
    KindCombo = Named(new QComboBox(this), "StudyKindCombo");
    // An item's index is the study's Kind, the page shown for it and, by the cast in Choice, its
    // TStudyKind. Items, pages and enumerators must therefore keep one order.
    KindCombo->addItems({tr("Grid"), tr("Design"), tr("Point list"), tr("Solve")});
    KindCombo->setGeometry(8, 18, 110, 22);
    KindCombo->setToolTip(tr("What Loop runs over the checked variables"));

    Pages = Named(new QStackedWidget(this), "StudyPages");
    Pages->setGeometry(8, 42, PageWidth, 44);
    auto* grid = new QLabel(tr("Nested loops over the checked variables"));
    grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Pages->addWidget(grid);

    auto* design = new QWidget;
    DesignKindCombo = Captioned(new QComboBox(design), "DesignKindCombo", tr("Design"), QRect(0, 18, 118, 22));
    // Choice casts this index to TDesignKind, so a new design has to take the same place in both.
    DesignKindCombo->addItems({tr("Latin hypercube"), tr("Random"), tr("Sobol'")});
    SamplesEd = Captioned(new QLineEdit(design), "SamplesEd", tr("Samples"), QRect(124, 18, 70, 21));
    SeedEd = Captioned(new QLineEdit(design), "SeedEd", tr("Seed"), QRect(200, 18, 77, 21));
    SeedEd->setPlaceholderText(tr("default"));
    SeedEd->setToolTip(tr("Empty: %1 for Latin hypercube and random, no shift for Sobol'").arg(DefaultDesignSeed));
    Pages->addWidget(design);

    auto* points = new QWidget;
    PointsFileEd = Captioned(new QLineEdit(points), "PointsFileEd", tr("Point list (*.csv)"), QRect(0, 18, 248, 21));
    BrowseBtn = Named(new QToolButton(points), "PointsBrowseBtn");
    BrowseBtn->setGeometry(254, 17, 23, 23);
    BrowseBtn->setText(QStringLiteral("\u2026"));
    BrowseBtn->setToolTip(tr("Choose the point list"));
    Pages->addWidget(points);

    auto* solve = new QWidget;
    SolveForCombo = Captioned(new QComboBox(solve), "SolveForCombo", tr("Solve for"), QRect(0, 18, 104, 22));
    // One item for each entry, in the table's order, so that the combo's index is the SolveFor
    // index itself.
    for (const auto& info : SweepVariableInfo)
        SolveForCombo->addItem(Latin1(info.Name));
    SolveForCombo->setToolTip(tr("A checked variable, solved for within its Start-End"));
    TargetCombo = Captioned(new QComboBox(solve), "TargetCombo", tr("Target"), QRect(110, 18, 62, 22));
    for (const int column : TargetColumns)
        TargetCombo->addItem(Latin1(ResultsColumns[static_cast<std::size_t>(column)].Name));
    TargetEd = Captioned(new QLineEdit(solve), "TargetEd", tr("Value"), QRect(178, 18, 99, 21));
    Pages->addWidget(solve);

    SetSetup({});
    connect(KindCombo, &QComboBox::currentIndexChanged, Pages, &QStackedWidget::setCurrentIndex);
    connect(BrowseBtn, &QToolButton::clicked, this, [this] { BrowseForPointList(); });
    // activated and textEdited fire for the user's actions but not for setCurrentIndex or setText,
    // so loading a set-up does not report a modification.
    for (QComboBox* combo : {KindCombo, DesignKindCombo, SolveForCombo, TargetCombo})
        connect(combo, &QComboBox::activated, this, &TStudyBox::Modified);
    for (QLineEdit* edit : {SamplesEd, SeedEd, PointsFileEd, TargetEd})
        connect(edit, &QLineEdit::textEdited, this, &TStudyBox::Modified);
}

TStudySetup TStudyBox::Setup() const
{
    TStudySetup setup;
    setup.Kind = KindCombo->currentIndex();
    setup.DesignKind = DesignKindCombo->currentIndex();
    setup.Samples = SamplesEd->text();
    setup.Seed = SeedEd->text();
    setup.PointsFile = PointsFileEd->text();
    setup.SolveFor = SolveForCombo->currentIndex();
    setup.SolveColumn = TargetColumns[TargetCombo->currentIndex()];
    setup.SolveTarget = TargetEd->text();
    return setup;
}

void TStudyBox::SetSetup(const TStudySetup& setup)
{
    KindCombo->setCurrentIndex(setup.Kind);
    Pages->setCurrentIndex(setup.Kind);
    DesignKindCombo->setCurrentIndex(setup.DesignKind);
    SamplesEd->setText(setup.Samples);
    SeedEd->setText(setup.Seed);
    PointsFileEd->setText(setup.PointsFile);
    SolveForCombo->setCurrentIndex(setup.SolveFor);
    // A column that is not among the targets offered selects the first one, rcQt, so the index
    // Setup later looks up stays within TargetColumns.
    const auto column = std::find(std::begin(TargetColumns), std::end(TargetColumns), setup.SolveColumn);
    TargetCombo->setCurrentIndex(column == std::end(TargetColumns) ? 0 : static_cast<int>(column - std::begin(TargetColumns)));
    TargetEd->setText(setup.SolveTarget);
}

TStudyChoice TStudyBox::Choice() const
{
    const TStudySetup setup = Setup();
    TStudyChoice choice;
    choice.Kind = static_cast<TStudyKind>(setup.Kind);
    choice.Design = static_cast<TDesignKind>(setup.DesignKind);
    choice.PointsFile = setup.PointsFile.trimmed().toStdString();
    choice.SolveFor = setup.SolveFor;
    choice.SolveColumn = setup.SolveColumn;
    // Only the chosen study's values must read: another study's may be left half typed.
    if (choice.Kind == TStudyKind::skDesign) {
        // Puts the edit's caption before the parser's message, so that the refusal names the edit
        // at fault. The parser is a parameter because samples and seed share this wrapping.
        const auto parse = [](const QString& caption, const QString& text, auto parser) {
            try {
                return parser(text.trimmed().toStdString());
            } catch (const std::invalid_argument& e) {
                throw EStudyRefused(caption.toStdString() + ": " + e.what());
            }
        };
        choice.Samples = parse(tr("Samples"), setup.Samples, ParseSamples);
        // A blank seed is no error: choice.Seed keeps its initial value, which leaves the default
        // to the design.
        if (!setup.Seed.trimmed().isEmpty())
            choice.Seed = parse(tr("Seed"), setup.Seed, ParseSeed);
    }
    if (choice.Kind == TStudyKind::skSolve) {
        // The number is still in the units the user typed it in; Plan converts it, since Choice
        // does not know the units.
        const std::optional<double> target = ReadNumber(setup.SolveTarget);
        if (!target)
            throw EStudyRefused(tr("Value: \"%1\" is no target for %2").arg(setup.SolveTarget, TargetCombo->currentText()).toStdString());
        choice.SolveTarget = *target;
    }
    return choice;
}

// The plan is assigned only when PlanStudy returns, so after a refusal the caller's plan is as it
// was. Exceptions of other types than the two caught here go on to the caller.
bool TStudyBox::Plan(const TLoopVariables& vars, const std::array<bool, LoopVariableCount>& checked,
                     const std::string& output, TStudyPlan& plan, const std::shared_ptr<const TResultsUnits>& units)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), QString(), QMessageBox::Ok, window());
    try {
        TStudyChoice choice = Choice();
        // As koru-sweep --units takes --target: in the file's units.
        if (units && choice.Kind == TStudyKind::skSolve)
            choice.SolveTarget = units->ToEngine(choice.SolveColumn, choice.SolveTarget);
        plan = PlanStudy(choice, vars, checked, output, units);
        return true;
    } catch (const EPointListError& e) {
        // koru-sweep's --points words, so that a file refused here is refused there alike.
        box.setText(tr("The point list cannot be used."));
        // The reader's own message goes below the general sentence as the detail; other refusals
        // are the main text themselves.
        box.setInformativeText(QString::fromStdString(e.what()));
    } catch (const std::invalid_argument& e) {
        box.setText(QString::fromStdString(e.what()));
    }
    box.exec();
    return false;
}

void TStudyBox::SetTabOrderAfter(QWidget* previous)
{
    // One chain runs through the controls of all pages. Qt passes over hidden widgets when
    // tabbing, so only those of the page shown are reached.
    for (QWidget* next : std::initializer_list<QWidget*>{KindCombo, DesignKindCombo, SamplesEd, SeedEd, PointsFileEd,
                                                         BrowseBtn, SolveForCombo, TargetCombo, TargetEd}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void TStudyBox::BrowseForPointList()
{
    const QString name = QFileDialog::getOpenFileName(window(), tr("Point list"), QFileInfo(PointsFileEd->text()).path(),
                                                      tr("Point lists (*.csv);;All files (*)"));
    // An empty name means the dialog was cancelled: the old path stays and nothing is reported as
    // modified.
    if (name.isEmpty())
        return;
    // setText does not fire textEdited, so the change has to be announced here.
    PointsFileEd->setText(name);
    emit Modified();
}
