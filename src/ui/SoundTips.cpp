#include "ui/SoundTips.h"

#include <QListWidget>

#include "ui/CodePage.h"
#include "anim/sounds.h"

void SetSoundTips(QListWidget& list, const ObjectSet& set, int32_t m,
                  const SoundNameTable& soundNames) {
    const std::vector<MoveableSound> sounds =
        MoveableSounds(set.WadData, set.SfxData, set.SamData, m, soundNames);
    // The list and the sounds come from the same walk, one line per sound ID in the same order.
    for (int row = 0; row < list.count() && static_cast<size_t>(row) < sounds.size(); ++row)
        list.item(row)->setToolTip(FromWindows1252(SoundSamplesText(sounds[static_cast<size_t>(row)])));
}
