// The command line: the two options that describe the program, and the refusal of everything else.
#include "app/CommandLine.h"

#include "pieces/Orientations.h"
#include "pieces/QuotedText.h"

// Scans to the end even after an option has been accepted, because a later stranger still
// overrides it: "--help x" gives Refuse with "x", while "--version --help" gives Version. With
// nothing after the program's name the default action, Run, stands. An empty argument matches
// neither option and is refused too.
CommandLine readCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        CommandLine::Action action = CommandLine::Action::Refuse;
        if (argument == "--help")
            action = CommandLine::Action::Help;
        else if (argument == "--version")
            action = CommandLine::Action::Version;
        // Starting each argument as Refuse means that a new option needs its own branch above, or
        // it ends here.
        if (action == CommandLine::Action::Refuse)
            return {CommandLine::Action::Refuse, std::string(argument)};
        // Run doubles as "nothing decided yet", so only the first option is stored.
        if (line.action == CommandLine::Action::Run)
            line.action = action;
    }
    return line;
}

std::string helpText(std::string_view folder)
{
    const std::string file = std::string("\"") + kOrientationFile + "\"";
    // An empty folder means the name could not be had, and the help then says so instead of
    // showing empty quotes.
    const std::string here = folder.empty() ? std::string("(名前は不明)") : quoteWholeText(folder);
    return "使い方: itanarabe [--help | --version]\n"
           "\n"
           "10 列 × 6 行の盤に 12 種類のペントミノを 1 つずつ敷き詰める深さ優先探索を、\n"
           "窓の中で見せます。「実行」で探索が始まり、ピースを置くたび、外すたびに盤に\n"
           "描きます。敷き詰めが 1 つ見つかるたびに音を鳴らしてパターン番号を示し、\n"
           "「次へ」か「中止」を待ちます。すべてを試し終えると終わります。\n"
           "\n"
           "データファイル:\n"
           "  起動したフォルダの " +
           file +
           " から 63 の向きを読みます。\n"
           "  今のフォルダ: " +
           here +
           "\n"
           "  インストールしたコマンド itanarabe は、そのフォルダに " +
           file +
           " が\n"
           "  なければ、データのインストール先のフォルダで起動します。\n"
           "\n"
           "オプション:\n"
           "  --help     この説明を表示して終了します\n"
           "  --version  バージョンを表示して終了します\n"
           "  ほかの引数は受け付けません。\n"
           "\n"
           "終了ステータス:\n"
           "  0  「終了」「中止」、探索の終わり、--help、--version\n"
           "  1  失敗 (データファイルを使えない、ディスプレイを開けないなど)\n"
           "  2  使えない引数\n"
           "\n"
           "詳しくは man 6 itanarabe を見てください。\n";
}

std::string versionText()
{
    // The literals are joined at compile time, so ITANARABE_VERSION must be defined as a string
    // literal.
    return "itanarabe " ITANARABE_VERSION "\n";
}

std::string refusalLine(std::string_view argument)
{
    return "itanarabe: 引数 " + quoteOutsideText(argument, argument.size()) +
           " は使えません (使い方は itanarabe --help で表示します)\n";
}
