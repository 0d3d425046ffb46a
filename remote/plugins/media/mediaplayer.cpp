#include "remote/plugins/media/mediaplayer.h"

#include "lib_base/qtext.h"
#include "platform/serverpath.h"
#include "remote/messages/all_messages.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>
#include <cmath>

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)), m_bar(new QWidget(this)),
      m_volume(new QSlider(Qt::Horizontal, m_bar)) {
    m_player->setAudioOutput(m_audio);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(m_bar);
    // The picture surface (it needs the graphics stack) only for media that have pictures.
    connect(m_player, &QMediaPlayer::hasVideoChanged, this, [this, layout](bool video) {
        if (!video || m_video) return;
        m_video = new QVideoWidget(this);
        delete layout->takeAt(0);
        layout->insertWidget(0, m_video, 1);
        m_player->setVideoOutput(m_video);
    });
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(2, 2, 2, 2);
    const auto button = [&](QStyle::StandardPixmap icon, const QString& name, void (TMediaPlayer::*slot)()) {
        auto* b = new QToolButton(m_bar);
        b->setIcon(style()->standardIcon(icon));
        b->setObjectName(name);
        b->setAccessibleName(name);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    };
    button(QStyle::SP_MediaPlay, QStringLiteral("play"), &TMediaPlayer::play);
    button(QStyle::SP_MediaPause, QStringLiteral("pause"), &TMediaPlayer::pause);
    button(QStyle::SP_MediaStop, QStringLiteral("stop"), &TMediaPlayer::stop);
    m_volume->setRange(0, 100);
    m_volume->setAccessibleName(QStringLiteral("volume"));
    bar->addWidget(m_volume, 1);
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) { m_audio->setVolume(float(v) / 100.0f); });
    m_volume->setValue(volume());
}

void TMediaPlayer::setUrl(const QString& text) {
    if (text.isEmpty()) return;
    QUrl url(text);
    // A scheme of one letter is a drive ("C:\..."), not an address.
    if (url.scheme().size() < 2 || !url.isValid()) {
        const platform::LocalPath local = platform::mapServerPath(text.toStdString());
        if (local.path.empty()) return;
        url = QUrl::fromLocalFile(QString::fromStdString(local.path));
    }
    m_player->setSource(url);
}

void TMediaPlayer::play() { m_player->play(); }
void TMediaPlayer::stop() { m_player->stop(); }
void TMediaPlayer::pause() { m_player->pause(); }

void TMediaPlayer::setVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    m_audio->setVolume(float(volume) / 100.0f);
    m_volume->setValue(volume);
}

int TMediaPlayer::volume() const { return int(std::lround(m_audio->volume() * 100.0f)); }

void TMediaPlayer::setPlayCount(int count) { m_player->setLoops(std::max(count, 1)); }

void TMediaPlayer::setMute(bool on) { m_audio->setMuted(on); }

void TMediaPlayer::setShowBar(bool on) {
    m_barShown = on;
    m_bar->setVisible(on);
}

TMediaPlayerHook::TMediaPlayerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

TMediaPlayer* TMediaPlayerHook::player() const { return qobject_cast<TMediaPlayer*>(m_widget.data()); }

QWidget* TMediaPlayerHook::createWidget() { return new TMediaPlayer(containerWidget()); }

void TMediaPlayerHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMediaPlayer* p = player();
    switch (message->code) {
    case MESSAGE_ZR_MPGETVOLUME::Code:
        static_cast<MESSAGE_ZR_MPGETVOLUME*>(message)->volume = p ? p->volume() : 0;
        return;
    case MESSAGE_ZR_TMEDPOPENFILE::Code:
        if (p) p->setUrl(toQString(static_cast<MESSAGE_ZR_TMEDPOPENFILE*>(message)->file));
        return;
    case MESSAGE_ZR_TMEDPPLAY::Code:
        if (p) p->play();
        return;
    case MESSAGE_ZR_TMEDPSTOP::Code:
        if (p) p->stop();
        return;
    case MESSAGE_ZR_TMEDPPAUSE::Code:
        if (p) p->pause();
        return;
    case MESSAGE_ZR_TMEDPSETVOLUME::Code:
        if (p) p->setVolume(static_cast<MESSAGE_ZR_TMEDPSETVOLUME*>(message)->volume);
        return;
    case MESSAGE_ZR_TMEDPSETPLAYCOUNT::Code:
        if (p) p->setPlayCount(static_cast<MESSAGE_ZR_TMEDPSETPLAYCOUNT*>(message)->count);
        return;
    case MESSAGE_ZR_TMEDPSETSHOWBAR::Code:
        if (p) p->setShowBar(static_cast<MESSAGE_ZR_TMEDPSETSHOWBAR*>(message)->show);
        return;
    case MESSAGE_ZR_TMEDPSETMUTE::Code:
        if (p) p->setMute(static_cast<MESSAGE_ZR_TMEDPSETMUTE*>(message)->mute);
        return;
    default: TControlHook::ExecMessage(message);
    }
}

TMessageHook* lf_media_createPlayerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session) {
    return new TMediaPlayerHook(id, parentHook, session);
}
