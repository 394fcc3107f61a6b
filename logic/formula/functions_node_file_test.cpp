// Node copy, web file, file and flash functions on the PC host in a
// directory of its own: names stay inside the station's directories, host
// programs and the present directory only as the settings allow, and a
// trial evaluation deletes and starts nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "logic/formula/eval_script_test_support.h"
#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/station_files.h"
#include "tree/values/variables.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/html_buffer.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TCase;
using formula_test::TTestScript;

// Gives each test a fresh temporary directory with a PC host working in it, and a script whose
// variables last for the whole test. Formulas run through Steps with the fixture's owner node, and
// Param and Disk look at the same files from outside the formula functions.
class NodeFileTest : public FormulaFixture {
 protected:
  void SetUp() override {
    FormulaFixture::SetUp();
    // mkdtemp replaces the X characters in place, so this must be a writable array, and dir may be
    // read from it only after the call.
    char tmpl[] = "/tmp/brixy-formula-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    hard = THard::Create<THard_Win>(dir);
    // Param("") is the param/ directory itself. It has to exist before a formula writes a file
    // there.
    HostForceDirs(Param(""));
    // The formula directory is not part of the fixture object. It is reset here and again in
    // TearDown, so a DirectorySet in one test does not reach the next.
    SetFormulaDirectory("");
  }
  void TearDown() override {
    SetFormulaDirectory("");
    // The host object is released before the directory it works in is deleted.
    hard.reset();
    HostDeleteDirTree(dir);
    FormulaFixture::TearDown();
  }
  std::string Param(const std::string& name) const { return dir + "param/" + name; }
  // Reads past the formula functions, so a test does not rely on the code it checks. The limit is
  // 1 << 20, or 1048576 bytes.
  std::string Disk(const std::string& name) const {
    std::string text;
    HostReadFileText(Param(name), text, 1 << 20);
    return text;
  }
  // Runs the cases in order in one context, so a later case sees the files, nodes and chosen BLOB
  // left by earlier ones. The flags can ask for a trial evaluation, and the request brings in a
  // user level.
  void Steps(std::span<const TCase> cases, uint8_t flags = 0, THTMLBuffer* request = nullptr) {
    TEvalContext context = script.Context(flags);
    context.Request = request;
    for (const TCase& c : cases) {
      // EXPECT lets the remaining cases run after a failure. Because the cases build on each
      // other, the first failure reported is the one to look at.
      EXPECT_EQ(formula_test::EvalOnce(c.formula, owner, kCtxSetFormula, context), c.expected)
          << "formula: " << c.formula;
    }
  }
  // For expected texts that are put together at run time, such as paths below the temporary
  // directory. Each formula gets a new context here.
  void Steps(std::span<const std::pair<std::string, std::string>> cases) {
    for (const auto& [f, expected] : cases) {
      EXPECT_EQ(formula_test::EvalOnce(f, owner, kCtxSetFormula, script.Context()), expected)
          << "formula: " << f;
    }
  }
  // Waits (at most 5 s) for a file that a started program makes.
  bool AppearsSoon(const std::string& path) {
    // Polls because the started program runs on its own and may make the file after the formula
    // has answered. Success returns at once, so only a failure costs the full wait.
    for (int i = 0; i < 500; ++i) {
      if (HostFileExists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Ends in a slash, so names are appended directly.
  std::string dir;
  THardPtr<THard_Win> hard;
  TTestScript script;
};

// The table is one long story and its order matters. FileWrite appends: "one" and "two" make 6
// bytes, the copy has 6 too, and appending a.txt to it gives 12.
TEST_F(NodeFileTest, Files) {
  auto* text = Add<TNodVarString>(owner, "NOTE");
  text->SetText("abc");
  // FileToObject counts from 0. In "onetwo", start 1 and length 3 give "net"; the next call
  // appends from 3 to the end, which makes "nettwo". A missing file answers True and empties the
  // object, while a missing object answers False. The flash functions see the same a.txt, and
  // FlashFileByIndex(12) finds the file once it is named "12".
  const TCase cases[] = {
      {"FileExist('a.txt')", "False"},
      {"FileWrite('a.txt'; 'one')", "True"},
      {"FileWrite('a.txt'; 'two')", "True"},
      {"FileSize('a.txt')", "n:6"},
      {"FileDate('a.txt') > 0", "True"},
      {"FileCopy('a.txt'; 'b.txt')", "True"},
      {"FileAppend('a.txt'; 'b.txt')", "True"},
      {"FileSize('b.txt')", "n:12"},
      {"FileRename('b.txt'; 'c.txt')", "True"},
      {"FileExist('b.txt')", "False"},
      {"FileClear('c.txt')", "True"},
      {"FileSize('c.txt')", "n:0"},
      {"FileDelete('c.txt')", "True"},
      {"FileExist('c.txt')", "False"},
      {"FileFromObject('.NOTE'; 'n.txt')", "True"},
      {"FileFromObject('.NOTE'; 'n.txt'; #True)", "True"},
      {"FileToObject('a.txt'; '.NOTE'; #False; 1; 3)", "True"},
      {".NOTE", "t:net"},
      {"FileToObject('a.txt'; '.NOTE'; #True; 3)", "True"},
      {".NOTE", "t:nettwo"},
      {"FileToObject('a.txt'; '.Nothing')", "False"},
      {"FileToObject('missing.txt'; '.NOTE')", "True"},
      {".NOTE", "t:"},
      // Outside the station's directories: refused.
      {"FileWrite('../out.txt'; 'x')", "False"},
      {"FileWrite('/tmp/out.txt'; 'x')", "False"},
      {"FileWrite('sub/../../out.txt'; 'x')", "False"},
      {"FileExist('/etc/passwd')", "False"},
      {"FileCopy('/etc/passwd'; 'p.txt')", "False"},
      {"FileWrite('C:\\x.txt'; 'x')", "False"},
      {"FileWrite(''; 'x')", "False"},
      {"FileWrite('./.'; 'x')", "False"},
      {"FileWrite('./[:'; 'x')", "False"},
      {"FileWrite('.\\C:x.txt'; 'x')", "False"},
      {"FlashFileExist('a.txt')", "True"},
      {"FlashFileExist('../a.txt')", "False"},
      {"FlashFileSize('a.txt')", "n:6"},
      {"FlashFileSize('/etc/passwd')", "n:-1"},
      {"FlashFileSize", "n:-1"},
      {"FlashFileRename('a.txt'; '12')", "True"},
      {"FlashFileByIndex(12)", "True"},
      {"FlashFileByIndex(13)", "False"},
      {"FlashFileKill('12')", "True"},
      {"FlashFileExist('12')", "False"},
      {"FlashReady", "True"},
      {"FlashFree > 0", "True"},
      {"FlashFileConfig(4)", "False"},
  };
  Steps(cases);
  // NOTE held "abc" at both FileFromObject calls. The second call, with #True, appended instead of
  // replacing.
  EXPECT_EQ(Disk("n.txt"), "abcabc");
  // This is where '../out.txt' would land, one level above param/. The "False" answers alone would
  // not show that nothing was written.
  EXPECT_FALSE(HostFileExists(dir + "out.txt"));
  EXPECT_FALSE(HostFileExists("/tmp/out.txt"));
}

TEST_F(NodeFileTest, FlashFilesAndTheCurrentBlob) {
  // Declaring B does not choose it. The first case therefore still has no current BLOB and fails,
  // until BLOB('B') selects it. BLOBClear before the reload proves that "data" came back from the
  // file.
  script.AddVar(kMathBLOB, "B");
  const TCase cases[] = {
      {"FlashFileFromBLOB('f.bin')", "False"},  // no BLOB
      {"BLOB('B')", "True"},
      {"BLOBWrite('data')", "True"},
      {"FlashFileFromBLOB('f.bin')", "True"},
      {"BLOBClear", "True"},
      {"FlashFileToBLOB('f.bin')", "True"},
      {"BLOBRead", "t:data"},
      {"FlashFileToBLOB('nothing.bin')", "False"},
  };
  Steps(cases);
}

TEST_F(NodeFileTest, DirectoryIsVirtualAndOffByDefault) {
  // Kept for the comparison at the end: DirectorySet may change only what the formula functions
  // use, not the working directory of the process.
  const std::string cwd = HostGetCwd();
  // The directory exists from the start, so the refusal in the first table can only come from the
  // missing setting.
  HostForceDirs(Param("sub"));
  using TStrCase = std::pair<std::string, std::string>;
  // DirectorySet answers the directory it left, or an empty text when it refuses. DirectoryGet
  // then confirms that nothing moved.
  const TStrCase off[] = {
      {"DirectoryGet", "t:" + Param("")},
      {"DirectorySet('sub')", "t:"},  // refused: no setting
      {"DirectoryGet", "t:" + Param("")},
  };
  Steps(off);
  hard->IniWriteBool(kSettingsSection, kSettingDirectorySet, true);
  // A missing directory, the parent and an absolute path are refused even with the setting on.
  // Going to 'sub' answers param/, the file then lands in sub/, and '' goes back to param/ and
  // answers sub/.
  const TStrCase on[] = {
      {"DirectorySet('nothing')", "t:"},
      {"DirectorySet('..')", "t:"},
      {"DirectorySet('/tmp')", "t:"},
      {"DirectorySet('sub')", "t:" + Param("")},
      {"DirectoryGet", "t:" + Param("sub/")},
      {"FileWrite('in.txt'; 'x')", "True"},
      {"DirectorySet('')", "t:" + Param("sub/")},
  };
  Steps(on);
  EXPECT_EQ(Disk("sub/in.txt"), "x");
  EXPECT_EQ(HostGetCwd(), cwd);  // the process never moved
  // A formula run for the request of a user below level 4 may not move it;
  // the same formula run for a level 4 user may.
  THTMLBuffer page;
  // The setting is still on and 'sub' exists, so the level is the only reason left for a refusal.
  page.UserLevel = 3;
  const TCase low[] = {{"DirectorySet('sub')", "t:"}};
  Steps(low, 0, &page);
  page.UserLevel = 4;
  const std::string moved = "t:" + Param("");  // the directory it left
  const TCase high[] = {{"DirectorySet('sub')", moved}};
  Steps(high, 0, &page);
}

TEST_F(NodeFileTest, HostProgramsOnlyFromTheListAndWithoutShell) {
  // Without the setting even an existing program given by its full path is not started.
  const TCase off[] = {{"WinExecute('/usr/bin/touch'; 'made')", "False"}};
  Steps(off);
  hard->IniWriteBool(kSettingsSection, kSettingHostExecute, true);
  // Entries are separated by a bar. A program must be given exactly as it is listed, so plain
  // 'touch' does not match '/usr/bin/touch'.
  hard->IniWriteString(kSettingsSection, kSettingHostPrograms, "/usr/bin/touch | /bin/nothing");
  const TCase on[] = {
      {"WinExecute('touch'; 'made')", "False"},       // not as listed
      {"WinExecute('/bin/sh'; '-c true')", "False"},  // not listed
      {"WinExecute('/usr/bin/touch'; '$(touch x')", "True"},
  };
  Steps(on);
  // The words reach the program as they are: no shell read "$(".
  EXPECT_TRUE(AppearsSoon(Param("$(touch")));
  // The argument text was split at the space, so touch got two names and made two files. That they
  // appear below param/ shows that the program was started in that directory.
  EXPECT_TRUE(AppearsSoon(Param("x")));
  THTMLBuffer page;
  // The same program is listed and enabled, so the refusal comes from the user level of the
  // request.
  page.UserLevel = 2;
  const TCase low[] = {{"WinExecute('/usr/bin/touch'; 'made')", "False"}};
  Steps(low, 0, &page);
}

TEST_F(NodeFileTest, TrialEvaluationDeletesAndStartsNothing) {
  // File and folder are made without formulas and really exist, so a "False" from the delete
  // functions cannot mean that there was nothing to delete.
  HostWriteFileAtomic(Param("keep.txt"), "k", 1);
  Add<TNodFolder>(owner, "KEEP");
  // Host programs are enabled and touch is listed, which leaves the trial flag as the only reason
  // not to start it.
  hard->IniWriteBool(kSettingsSection, kSettingHostExecute, true);
  hard->IniWriteString(kSettingsSection, kSettingHostPrograms, "/usr/bin/touch");
  const TCase trial[] = {
      {"FileDelete('keep.txt')", "False"},
      {"FlashFileKill('keep.txt')", "False"},
      {"FileWrite('new.txt'; 'x')", "False"},
      {"VODDelete('.KEEP')", "False"},
      {"WinExecute('/usr/bin/touch'; 'started')", "False"},
      {"FileExist('keep.txt')", "True"},  // reading still works
  };
  Steps(trial, kEvalTrial);
  // The answers could be "False" although something was deleted, so the disk and the tree are
  // checked as well.
  EXPECT_TRUE(HostFileExists(Param("keep.txt")));
  EXPECT_FALSE(HostFileExists(Param("new.txt")));
  EXPECT_NE(owner->ChildByName("KEEP"), nullptr);
  // A real run of the same start proves the trial would have been seen.
  const TCase real[] = {{"WinExecute('/usr/bin/touch'; 'started')", "True"}};
  Steps(real);
  EXPECT_TRUE(AppearsSoon(Param("started")));
}

TEST_F(NodeFileTest, NodeCopies) {
  // The value 7 in SRC.V marks the subtree: a copy counts as complete when its own V reads 7.
  TNod* src = Add<TNodFolder>(owner, "SRC");
  auto* v = Add<TNodVarLong>(src, "V");
  v->SetLong(7);
  // OTHER hangs below the root and beside the owner's branch, so the owner-node guard lets
  // formulas append to it. In the paths '.' starts at the owner and ':' at the root.
  TNod* other = Add<TNodFolder>(root.get(), "OTHER");
  script.AddVar(kMathBLOB, "B");
  // The steps depend on each other. B first holds a stream that begins with SRC, which may be
  // appended under a free name but not pasted over OTHER. Later B is refilled from COPY, so
  // pasting it over FROMFILE is refused as well. Renaming TWIN to SRC fails because a sibling has
  // that name, and VODPublic answers False even when it has done its work.
  const TCase cases[] = {
      {"VODExist('.SRC')", "True"},
      {"VODExist('.NONE')", "False"},
      {"VODDelete('.')", "False"},  // the owner-node guard
      {"VODDelete(':')", "False"},
      {"VODCopyToBLOB('.SRC'; 'B')", "True"},
      {"BLOB('B')", "True"},
      {"BLOBSize > 0", "True"},
      {"VODAppendFromBLOB('B'; ':OTHER'; 'COPY')", "True"},
      {"Value(':OTHER.COPY.V')", "n:7"},
      {"BLOBSize > 0", "True"},                               // the BLOB keeps the stream
      {"VODAppendFromBLOB('B'; ':OTHER'; 'COPY')", "False"},  // the name is taken
      {"VODPasteFromBLOB('B'; ':OTHER')", "False"},           // the stream begins with SRC
      {"VODPasteFromBLOB('B'; '.')", "False"},                // guard
      {"VODDuplicate('.SRC'; 'TWIN')", "True"},
      {"Value('.TWIN.V')", "n:7"},
      {"VODRename('.TWIN'; 'SRC')", "False"},
      {"VODRename('.TWIN'; 'PAIR')", "True"},
      {"VODDelete('.PAIR')", "True"},
      {"VODExist('.PAIR')", "False"},
      {"VODCopyToFile('.SRC'; 'src.vod')", "True"},
      {"VODCopyToFile('.SRC'; '../src.vod')", "False"},
      {"VODAppendFromFile('src.vod'; ':OTHER'; 'FROMFILE')", "True"},
      {"Value(':OTHER.FROMFILE.V')", "n:7"},
      {"VODPasteFromFile('missing.vod'; ':OTHER')", "False"},
      {"VODPublic('.SRC'; #True; #True)", "False"},
      {"VODCopyToBLOB(':OTHER.COPY'; 'B')", "True"},
      {"VODPasteFromBLOB('B'; ':OTHER.FROMFILE')", "False"},  // another name
      {"Value(':OTHER.COPY.V') = 7", "True"},
  };
  Steps(cases);
  // A stream that begins with the destination rebuilds it.
  TNod* copy = other->ChildByName("COPY");
  // An ASSERT, because the next line uses the pointer.
  ASSERT_NE(copy, nullptr);
  // The 9 differs from the 7 in the stream, so a paste that changed nothing would be noticed.
  copy->ChildByName("V")->SetLong(9);
  // B still holds the stream of COPY from the end of the table, because the variable lives in the
  // script and not in the context.
  EXPECT_EQ(formula_test::EvalOnce("VODPasteFromBLOB('B'; ':OTHER.COPY')", owner, kCtxSetFormula,
                                   script.Context()),
            "True");
  // Looked up again from OTHER, since the rebuild may have replaced the nodes that earlier
  // pointers refer to.
  EXPECT_EQ(other->ChildByName("COPY")->ChildByName("V")->AsLong(), 7);
}

TEST_F(NodeFileTest, WebFolders) {
  TNod* web = owner->AddChild(TNodWEBFolder::StaticClass(), "WEB", true);
  // Creating page.htm a second time answers the same path that the find function gives. An empty
  // new name is refused, and a failed find answers an empty text.
  const TCase cases[] = {
      {"WEBFileFolderExists('.WEB'; 'page.htm')", "False"},
      {"WEBFileCreate('.WEB'; 'page.htm') <> ''", "True"},
      {"WEBFileCreate('.WEB'; 'page.htm') = WEBFileFolderFind('.WEB'; 'page.htm')", "True"},
      {"WEBFileFolderExists('.WEB'; 'page.htm')", "True"},
      {"WEBFolderCreate('.WEB'; 'img') <> ''", "True"},
      {"WEBFileFolderExists('.WEB'; 'img')", "True"},
      {"WEBFileFolderRename('.WEB'; 'page.htm'; '')", "False"},
      {"WEBFileFolderRename('.WEB'; 'page.htm'; 'index.htm')", "True"},
      {"WEBFileFolderExists('.WEB'; 'index.htm')", "True"},
      {"WEBFileFolderDelete('.WEB'; 'index.htm')", "True"},
      {"WEBFileFolderExists('.WEB'; 'index.htm')", "False"},
      {"WEBFileFolderFind('.WEB'; 'nothing')", "t:"},
  };
  Steps(cases);
  // The page is deleted by now, so the img folder is what remains.
  EXPECT_EQ(web->CountChildren() >= 1, true);
}

}  // namespace
