#include "board/skills/EffectManage.h"

void EffectSkills::UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                            const std::vector<CellPos>* skip) {
    BoardSkills::UseSkill(piece, type, candyType, exclude, skip);
}
