/*
 * Two commands, Record and Playback, drive one state machine over a QsciMacro, and SetState tells
 * listeners of each change. While paused only Playback acts, so a paused recording must be resumed
 * before it can be stopped.
 */
#include "editor/MacroRecorder.h"

#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>

TMacroRecorder::TMacroRecorder(QsciScintilla* editor)
    : QObject(editor), FMacro(new QsciMacro(editor))
{
}

void TMacroRecorder::Record()
{
    switch (FState) {
    case msStopped:
        FRecorded.clear();
        FMacro->startRecording();
        SetState(msRecording);
        break;
    case msRecording:
        FMacro->endRecording();
        KeepRecorded();
        // The macro holds just the part since the last resume; loading the joined text makes
        // playback cover the parts before a pause too.
        FMacro->load(FRecorded);
        SetState(msStopped);
        break;
    case msPaused:
    case msPlaying:
        break;
    }
}

void TMacroRecorder::Playback()
{
    switch (FState) {
    case msStopped:
        SetState(msPlaying);
        FMacro->play();
        SetState(msStopped);
        break;
    case msRecording:
        FMacro->endRecording();
        KeepRecorded();
        SetState(msPaused);
        break;
    case msPaused:
        FMacro->startRecording();
        SetState(msRecording);
        break;
    case msPlaying:
        break;
    }
}

void TMacroRecorder::SetState(TMacroState state)
{
    if (FState == state)
        return;
    FState = state;
    emit StateChanged(state);
}

void TMacroRecorder::KeepRecorded()
{
    const QString part = FMacro->save();
    if (part.isEmpty())
        return;
    FRecorded = FRecorded.isEmpty() ? part : FRecorded + ' ' + part;
}
