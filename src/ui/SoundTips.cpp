#include "ui/SoundTips.h"

#include <QListWidget>

#include "anim/sounds.h"
#include "ui/CodePage.h"

void SetSoundTips(QListWidget& list, const ObjectSet& set, int32_t m,
                  const SoundNameTable& soundNames) {
    const std::vector<MoveableSound> sounds =
        MoveableSounds(set.WadData, set.SfxData, set.SamData, m, soundNames);
    // The list and the sounds come from the same walk, one line per sound ID in the same order.
    for (int row = 0; row < list.count() && static_cast<size_t>(row) < sounds.size(); ++row) {
        const MoveableSound& sound = sounds[static_cast<size_t>(row)];
        QListWidgetItem* item = list.item(row);
        item->setToolTip(FromWindows1252(SoundSamplesText(sound)));
        // A sound the set's sound map leaves out plays nothing in the game: the line stands
        // out, its tip says why.
        QFont font = item->font();
        font.setItalic(!sound.Set.InSet);
        item->setFont(font);
    }
}
