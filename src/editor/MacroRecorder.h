#pragma once
// Keystroke macro recorder: one key records, stops and pauses, the other plays back, pauses and
// resumes (see Record and Playback).
#include <QObject>
#include <QString>

class QsciMacro;
class QsciScintilla;

enum TMacroState { msStopped, msRecording, msPaused, msPlaying };

class TMacroRecorder : public QObject {
    Q_OBJECT
public:
    explicit TMacroRecorder(QsciScintilla* editor);

    TMacroState State() const { return FState; }
    // stopped: start a new recording; recording: stop; otherwise nothing.
    void Record();
    // stopped: play the last recording at the caret; recording: pause; paused: resume.
    void Playback();

signals:
    void StateChanged(TMacroState state);

private:
    void SetState(TMacroState state);
    void KeepRecorded();

    QsciMacro* FMacro;
    // What was recorded before a pause: QsciMacro starts afresh on every startRecording, so the
    // parts are kept in its text form and joined when the recording stops.
    QString FRecorded;
    TMacroState FState = msStopped;
};
