// kreModells: a group of models placed and turned as one.
#include "models/kreModells.h"

void TcvnObjectSet::Add(TcvnObject* Item) {
    Items.push_back(Item);
}

void TcvnObjectSet::Draw(bool KeepStates) {
    // Members added while drawing wait for the next call.
    const std::size_t Count = Items.size();
    for (std::size_t I = 0; I < Count; ++I) {
        TcvnObject& Member = *Items[I];
        Member.Position = Member.LocalPosition;
        Member.GroupPosition = Position;
        Member.GroupRotation = Rotation;
        Member.UpdateWorld();
        // The terrain is the one indexed shape.
        if (Member.Shape == 6)
            Member.DrawIndexed(false, KeepStates);
        else
            Member.Draw(false, KeepStates);
    }
}
