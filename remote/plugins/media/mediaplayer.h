#pragma once
// The media player (ZR_CREATEMPLAYER): plays a media file or stream the server names, with its own
// control bar (play, pause, stop, volume) that the server shows or hides. Volume runs from 0 to
// 100; the play count is the number of times the media plays through.
#include "remote/hooks/controlhook.h"

#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent);

    // An empty text leaves the current media. Addresses with a scheme are taken as they are; any
    // other text is a server path, mapped to the local one.
    void setUrl(const QString& text);
    void play();
    void stop();
    void pause();
    // Clamped to 0..100.
    void setVolume(int volume);
    int volume() const;
    // Below 1 plays once.
    void setPlayCount(int count);
    void setMute(bool on);
    void setShowBar(bool on);
    bool barShown() const { return m_barShown; }

    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audio() const { return m_audio; }
    QWidget* controlBar() const { return m_bar; }
    QSlider* volumeSlider() const { return m_volume; }
    QVideoWidget* videoWidget() const { return m_video; }

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video = nullptr;
    QWidget* m_bar;
    QSlider* m_volume;
    bool m_barShown = true;
};

class TMediaPlayerHook : public TControlHook {
    Q_OBJECT
public:
    TMediaPlayerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TMediaPlayer* player() const;
};

// The plugin's entry: the media player hook of a ZR_CREATEMPLAYER.
extern "C" TMessageHook* lf_media_createPlayerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
