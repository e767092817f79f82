// Start-up: the state record filled before the window first shows.
#include "app/StartUp.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"
#include "pieces/NumberReader.h"
#include "pieces/Orientations.h"
#include "pieces/QuotedText.h"

void StartUp(Program& program)
{
    FormState& s = program.state;
    Platform& platform = program.platform;
    s.NextFlag = 0;
    platform.setVisible(Control::Frame1, false);
    setUpCanvasSpace(program);
    s.CellSize = 50;

    const OpenedInput file = platform.openInput(kOrientationFile);
    if (!file.file) {
        // Started from a menu, the user does not see which folder the program was started in.
        const std::string folder = file.folder.empty()
                                       ? std::string("現在のフォルダ (名前は不明)")
                                       : "フォルダ " + quoteOutsideText(file.folder, file.folder.size());
        throw RunFailure{folder + " のファイル \"" + std::string(kOrientationFile) + "\" を開けません: " + file.error};
    }

    for (int piece = 1; piece <= kPieceCount; ++piece)
        s.PieceLeft[piece] = 1;

    NumberReader reader(*file.file);
    readOrientations(program, reader, kOrientationFile);

    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y)
            s.Board[x][y] = EMPTY;
        s.Board[x][0] = BORDER;
        s.Board[x][7] = BORDER;
    }
    for (int y = 0; y <= 7; ++y)
        s.Board[11][y] = BORDER;
}
