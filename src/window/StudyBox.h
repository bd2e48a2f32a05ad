#pragma once
// The study choice of the main window: the nested grid of the checked variables, a design over
// their Start-End, a list of points from a file, or a solve for a target. The box holds the
// settings as typed and makes them a plan when Loop asks for one.
#include "study/StudyPlan.h"
#include "window/StudySetup.h"

#include <QGroupBox>

#include <array>
#include <string>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QToolButton;

class TStudyBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TStudyBox(QWidget* parent);

    QComboBox* KindCombo;
    QStackedWidget* Pages;
    QComboBox* DesignKindCombo;
    QLineEdit* SamplesEd;
    QLineEdit* SeedEd;
    QLineEdit* PointsFileEd;
    QToolButton* BrowseBtn;
    QComboBox* SolveForCombo;
    QComboBox* TargetCombo;
    QLineEdit* TargetEd;

    TStudySetup Setup() const;
    void SetSetup(const TStudySetup& setup);
    // The choice as the edits hold it; EStudyRefused naming an edit whose text is no value.
    TStudyChoice Choice() const;
    // The plan of the choice over the table, or false once a box has said why there is none. The
    // solve's target and a point list are in `units` (null: the engine's), as the file is.
    bool Plan(const TLoopVariables& vars, const std::array<bool, LoopVariableCount>& checked,
              const std::string& output, TStudyPlan& plan, const std::shared_ptr<const TResultsUnits>& units = nullptr);
    // The box's controls follow `previous` in the tab order.
    void SetTabOrderAfter(QWidget* previous);

signals:
    void Modified();

private:
    void BrowseForPointList();
};
