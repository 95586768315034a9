#include "admin/Messages.h"

#include <array>
#include <utility>

namespace admin {

namespace {

constexpr std::pair<Msg, const char*> kTexts[] = {
    {Msg::UsageHead, "使い方:"},
    {Msg::UnknownCommand, "「{1}」という命令はありません。"},
    {Msg::FileNotWritten, "ファイル「{1}」を書けませんでした。{2}"},
    {Msg::FolderNotMade, "フォルダ「{1}」を作れませんでした。{2}"},
    {Msg::StateDamaged,
     "管理の状態ファイル「{1}」が読めない形です。手で書き換えた場合は元に戻してください。"},
    {Msg::NoSuperuserPassword,
     "データベースの管理者(postgres)のパスワードファイル「{1}」がないか、postgres "
     "の行がありません。サーバーの機械で実行してください。"},
    {Msg::NoAppPassword, "プログラム用のパスワードファイル「{1}」に velmora の行がありません。"},
    {Msg::NoAdminHash,
     "最初の職員アカウントのパスワードのハッシュを標準入力に 1 行で渡してください。"},
    {Msg::NoRestoreCode, "ZENTBackup の復元用アクセスコードを標準入力に 1 行で渡してください。"},
    {Msg::ToolFailed, "{1} が失敗しました。\n{2}"},
    {Msg::SqlFileFailed,
     "データベースに db/{1} を適用できませんでした(上のメッセージを見てください)。"},
    {Msg::ServerNotReached, "この機械のデータベースに接続できません。\n{1}"},
    {Msg::ClusterNotStarted,
     "データベース「{1}」を起動できませんでした。理由はログ「{2}」にあります。"},
    {Msg::NoCluster,
     "この機械にはデータベースがありません({1})。サーバーの機械で実行してください。"},
    {Msg::StatementFailed, "データベースでの処理に失敗しました。\n{1}"},
    {Msg::MachinesHead,
     "機械名                   ロール                    接続元               状態      接続数"},
    {Msg::MachineJoined, "参加済み"},
    {Msg::MachineGiven, "参加ファイル未使用"},
    {Msg::MachineRevoked, "締め出し済み"},
    {Msg::AnyAddress, "どこからでも"},
    {Msg::NoMachines, "参加している機械はありません。"},
    {Msg::TlsNotMade, "証明書を作れませんでした(OpenSSL のエラー)。"},
    {Msg::TlsMade, "この設置の証明書を作り、すべての接続を TLS にしました。"},
    {Msg::NotAnAddress, "「{1}」はアドレスではありません。"},
    {Msg::NotOwnAddress, "「{1}」はこの機械のアドレスではありません。この機械のアドレス: {2}"},
    {Msg::ServeNeedsCaKey,
     "この機械には設置の認証局の鍵がないので、証明書を作り直せません。何も変えていません。"
     "サーバーの機械が壊れたあとでこの機械がサーバーになったときは、"
     "先に回復キットを戻してください: scripts/network restore-kit 回復キットのファイル"},
    {Msg::NoOwnAddress, "(ループバックのほかにありません)"},
    {Msg::PortTaken, "この機械ではポート {1} が使われています。サーバーはポート {2} のままです。"},
    {Msg::NotListening, "サーバーは {1} で待ち受けるはずですが、{2} で待ち受けています。"},
    {Msg::ServesLoopback, "サーバーはこの機械の中だけで待ち受けています(ポート {1})。"},
    {Msg::ServesNetwork, "サーバーはネットワークの {1} で待ち受けています(ポート {2}、TLS のみ)。"},
    {Msg::BadMachineName,
     "機械名「{1}」は使えません。小文字の英字・数字・「-」「_」で 1〜40 "
     "文字、先頭は英字か数字にしてください。"},
    {Msg::NotServing,
     "サーバーはまだネットワークに出ていません。先に scripts/run --serve アドレス "
     "を実行してください。"},
    {Msg::JoinFileExists,
     "「{1}"
     "」はもうあります。別のファイル名を指定するか、それが古い参加ファイルなら消してからもう一度実"
     "行してください。"},
    {Msg::RoleOfOtherMachine,
     "機械名「{1}」は使えません。そのロール「{2}」は別の機械「{3}"
     "」のものです。別の名前を選んでください。"},
    {Msg::RoleNotOurs,
     "機械名「{1}」は使えません。ロール「{2}"
     "」が機械のものでないのにすでにあります。別の名前を選んでください。"},
    {Msg::JoinFileMade,
     "機械「{1}」の参加ファイルを作りました: "
     "{2}\nパスワードが入っています。その機械へ持って行き、そこで {3} "
     "を実行してください(一度だけ使えます)。\n持って行ったら、この機械のコピーを消してください: rm "
     "{2}"},
    {Msg::WithSlot, "(複製スロットあり)"},
    {Msg::NoSuchMachine, "「{1}」という機械はありません。参加している機械: {2}"},
    {Msg::NoMachinesShort, "なし"},
    {Msg::RoleShutOut, "ロール「{1}」: ログインできなくしました"},
    {Msg::SlotNotDropped,
     "ロール「{1}」の複製スロットを消せませんでした。しばらくしてからもう一度 revoke "
     "してください。"},
    {Msg::CertificateRevoked, "証明書(シリアル {1}): 失効させました"},
    {Msg::MachineShutOut, "機械「{1}」を締め出しました。その接続はすべて切りました。\n  {2}"},
    {Msg::CertificateMade, "機械「{1}」のサーバー証明書と鍵を「{2}」に書きました。"},
    {Msg::JoinFileTooLarge,
     "「{1}」は参加ファイルにしては大きすぎます(読みませんでした)"
     "。サーバーで作った参加ファイルを指定してください。"},
    {Msg::JoinFileNotOwn,
     "「{1}"
     "」はこのアカウントのファイルではないので使いません。このアカウントでコピーし直してください"
     "。"},
    {Msg::JoinFileLoose,
     "「{1}」は他のアカウントも読める状態です(パスワードが入っています)。chmod 600 {1} "
     "を実行してから、もう一度実行してください。"},
    {Msg::NoJoinFile, "参加ファイル「{1}」がありません。"},
    {Msg::NotAJoinFile,
     "「{1}」は参加ファイルとして読めません。サーバーで scripts/network join 機械名 "
     "を実行して作り直してください。"},
    {Msg::IsServerMachine,
     "この機械は設置のデータベース({1}/pg)を持っているサーバーです。参加はできません。"},
    {Msg::JoinFileUsed,
     "参加ファイル「{1}」はもう使われたか、取り消されています(一度しか使えません)"
     "。サーバーで新しい参加ファイルを作ってください: scripts/network join 機械名"},
    {Msg::JoinFileNotRemoved,
     "参加ファイル「{1}」を消せませんでした。パスワードが入っているので手で消してください。"},
    {Msg::Joined,
     "この機械(「{1}」)はサーバー {2}(ポート {3})に参加しました。参加ファイルは消しました。"},
    {Msg::NoEngineHere,
     "この機械はスタンバイのエンジンに加わっていません({1}/engine がありません)。スタンバイには"
     "サーバーとスタンバイの機械のほかに、いつも電源の入っている三台目の機械(監視役)が要ります。"
     "二台だけの施設では、サーバーとそのダンプ(ZENTBackup)で守ります。"},
    {Msg::SwitchoverNotNow,
     "いまは入れ替えられません。エンジンの状態が上のとおりです。スタンバイが追従しているときに"
     "もう一度実行してください。"},
    {Msg::SwitchoverStarted,
     "サーバーとスタンバイを入れ替えます。スタンバイがすべての保存を受け取るまで待ちます(数十秒)。"
     "その間の保存は入れ替えの後に届きます。"},
    {Msg::SwitchoverFailed, "入れ替えができませんでした。\n{1}"},
    {Msg::SwitchoverDone, "入れ替えが済みました。プログラムは新しいサーバーにつながります。"},
    {Msg::SwitchoverOnTheServer,
     "入れ替えは、いま保存を受けている機械「{1}」で実行してください(入れ替えの間、そこで保存を"
     "止めます)。"},
    {Msg::SwitchoverRunning,
     "入れ替えはもう進んでいます(ほかの scripts/standby switchover が動いています)。"},
    {Msg::SavesHeldHere,
     "この機械のデータベースは、入れ替えのため保存を止めています。エンジンが落ち着くと、番人が"
     "自動で受け付けを戻します。"},
    {Msg::SavesTakenAgain, "入れ替えのため止めていた保存の受け付けを戻しました。"},
    {Msg::SavesNotHeld, "データベースが、保存を止める設定を読み込みませんでした。"},
    {Msg::KeeperNotStarted, "スタンバイのエンジンの番人を起動できませんでした({1})。"},
    {Msg::KeeperRestarted,
     "スタンバイのエンジンの番人が止まりました(監視役に届かないときなど)。5 "
     "秒後にもう一度起動します。"},
    {Msg::EngineNotServer,
     "この機械は設置のサーバーではありません(var/pg と証明書の鍵がありません)。"
     "スタンバイの準備はサーバーの機械で行います。"},
    {Msg::EngineAlreadyPrepared,
     "スタンバイの準備はもう済んでいます(監視役「{1}」、スタンバイ「{2}」)。"},
    {Msg::EngineBadName,
     "「{1}」は名前に使えません(小文字の英字・数字・-・_ "
     "で40文字まで。「server」はこのサーバーの名前です)。"},
    {Msg::EngineNeedsThree,
     "監視役・サーバー・スタンバイは三台の別々の機械でなければなりません({1})。"
     "監視役は、いつも電源の入っている三台目の機械(事務所のパソコンなど)です。"
     "二台だけの施設ではスタンバイは作れません。サーバーとそのダンプ(ZENTBackup)で守ります"
     "(サーバーが壊れたときに失うのは、最後のダンプの後の保存です)。"},
    {Msg::EnginePrepared,
     "参加ファイルを二つ作りました(どちらにもパスワードが入っています)。\n"
     "  監視役の機械「{1}」用: {2}\n"
     "  スタンバイの機械「{3}」用: {4}\n"
     "次の順に進めてください:\n"
     "  1. 監視役の機械で:     scripts/standby make {1}.solvane-join\n"
     "  2. この機械(サーバー)で: scripts/standby register\n"
     "  3. スタンバイの機械で:   scripts/standby make {3}.solvane-join\n"
     "ファイルを持って行ったら、この機械に残った写しは消してください。"},
    {Msg::EngineNotPrepared,
     "この機械ではまだスタンバイの準備をしていません。先に: scripts/standby prepare "
     "監視役の名前 監視役のアドレス スタンバイの名前 スタンバイのアドレス"},
    {Msg::EngineRegistering,
     "この機械のデータベース(var/pg)を、エンジンのサーバーとして登録します。"
     "データベースは少しの間止まります。"},
    {Msg::EngineRegistered,
     "登録しました。この機械のデータベースは、これからエンジンの番人が動かします"
     "(scripts/run、または機械の起動時)。"},
    {Msg::EngineToolFailed, "エンジン(pg_autoctl)の「{1}」ができませんでした。\n{2}"},
    {Msg::EngineAlreadyHere,
     "この機械はもうスタンバイのエンジンに加わっています({1}/engine があります)。"},
    {Msg::EngineWrongFile,
     "「{1}」は監視役かスタンバイの参加ファイルではありません(scripts/standby prepare "
     "で作ったファイルを使ってください)。"},
    {Msg::EngineFileForOther,
     "「{1}」は機械「{2}」(アドレス {3})のための参加ファイルです。この機械のアドレスは {4} "
     "です。何も変えていません。ファイルをその機械へ持って行き、そこで実行してください。"},
    {Msg::RegisterNotHere,
     "この機械はサーバーではありません(スタンバイのエンジンの監視役かスタンバイです)。"
     "何も変えていません。scripts/standby register はサーバーの機械で実行します。"},
    {Msg::MonitorShutOut, "監視役での「{1}」: エンジンから外し、ログインできなくしました"},
    {Msg::MonitorShutOutNotDone,
     "監視役({1})で「{2}」を締め出せませんでした。監視役の機械が動いているか確かめてから、"
     "もう一度 revoke してください。\n{3}"},
    {Msg::EngineCertificateRenewed,
     "スタンバイのエンジンでのこの機械の証明書も、新しいアドレスで作り直しました。"},
    {Msg::AccessRulesKept,
     "この機械の接続の決まり(pg_hba.conf)を、データベースに記録されたものに合わせました。"},
    {Msg::CrlKept,
     "失効した証明書の一覧を、データベースに記録された新しい一覧に合わせました(この機械の"
     "データベースと番人は、その証明書をもう受け付けません)。"},
    {Msg::EngineMonitorMade,
     "監視役を作りました(アドレス {1})。番人が動いている間、監視役を務めます"
     "(scripts/run、または機械の起動時)。\n次に、サーバーの機械で: scripts/standby register"},
    {Msg::MonitorNotReached,
     "監視役({1})につながりません。監視役の機械が動いていて、ケーブルがつながっているか"
     "確かめてください。\n{2}"},
    {Msg::CopyWaitingCheckpoint,
     "サーバーが今のデータを書き出すのを待っています(すぐに済ませるよう頼みました)。"},
    {Msg::CopyWaitingServersCheckpoint,
     "サーバーが今のデータを書き出すのを待っています(この機械は参加していないので急がせられ"
     "ません。サーバーが自分で書き出すまで、5 分ほどかかることがあります)。"},
    {Msg::CopyProgress, "コピー中: {1}%（{2} / {3} MB）"},
    {Msg::CopyDone, "コピーが済みました。"},
    {Msg::StandbyMade,
     "スタンバイを作りました(この機械「{1}」、アドレス {2})。番人が動くと追従を始めます"
     "(scripts/run、または機械の起動時)。"},
    {Msg::EngineClusterByKeeper,
     "この機械のデータベースはスタンバイのエンジンが動かします(pg_ctl では起動しません)。"
     "起動: scripts/run、または solvane-admin standby keeper"},
    {Msg::KeeperAlreadyRunning, "スタンバイのエンジンの番人はもう動いています。"},
    {Msg::StandbyToMaintenance,
     "スタンバイを保守に入れます。サーバーは、止めている間の保存でスタンバイを待ちません。"},
    {Msg::MaintenanceNotEntered,
     "スタンバイを保守に入れられませんでした(監視役に届かないときなど)。止めてから 20 "
     "秒ほどは、サーバーの保存がスタンバイを待ちます。\n{1}"},
    {Msg::StandbyBackFromMaintenance,
     "スタンバイを保守から戻しました。サーバーに追いつくと、また追従します。"},
    {Msg::EngineStopped,
     "この機械のエンジンの番人を止めました(データベースも止まります)。もう一度動かすには: "
     "scripts/run、または機械の起動時。"},
    {Msg::EngineNotStopped, "この機械のエンジンの番人を止められませんでした。\n{1}"},
    {Msg::KeepSizeBad, "「{1}」は大きさではありません(例: 4GB、500MB)。"},
    {Msg::KeepSet,
     "スタンバイが追従していないときにこの機械が取っておく変更の上限を {1} にしました"
     "(パスワードとコピーはそのままです)。"},
    {Msg::SynchronousOn,
     "これからは、保存はスタンバイが受け取るまで待ちます(同期)。サーバー機が壊れても、保存された"
     "と出た結果は失われません。"},
    {Msg::SynchronousOff,
     "これからは、保存はスタンバイを待ちません(非同期)。サーバー機が壊れると、その直前の保存を"
     "失うことがあります。"},
    {Msg::SynchronousNotNow,
     "いまは切り替えられません。エンジンの状態が上のとおりです。監視役のマシンが動いているときに"
     "もう一度実行してください。"},
    {Msg::StandbyCannotCatchUp,
     "スタンバイ「{1}」は追いつけません: 止まっている間の変更が、取っておく上限(standby keep)を"
     "超えたため、サーバーに残っていません。保存はスタンバイを待たずに続いています。スタンバイの"
     "機械で scripts/standby copy-again を実行すると、サーバーからコピーし直します。"},
    {Msg::CopyAgainNotHere,
     "この機械ではコピーし直せません。コピーし直すのは、もう一台がサーバーとして保存を受けている"
     "ときのスタンバイの機械だけです(エンジンの状態は上のとおりです)。"},
    {Msg::CopyAgainStarted,
     "この機械のコピーを消して、サーバーからコピーし直します。保存はその間も続きます。"},
    {Msg::PathNotForUnit,
     "「{1}」は systemd のユニットに書けない文字を含むので、起動時の自動起動は設定できません。"},
    {Msg::UnitNeedsRoot,
     "起動時の自動起動を設定するには root で実行してください(sudo scripts/run)。"},
    {Msg::NoSystemd,
     "この機械では systemd が動いていないので、起動時の自動起動は設定しません。機械を起動したら "
     "scripts/run を実行してください。"},
    {Msg::UnitInstalled, "データベースが機械の起動とともに始まるようにしました({1})。"},
    {Msg::RefreshNotDone,
     "サーバーから失効した証明書の一覧を受け取れませんでした(前の一覧のまま続けます)。\n{1}"},
    {Msg::TabletUsage,
     "使い方: make-tablet-db [--discard-unsent] [--database データベース名] 出力フォルダ\n"
     "      make-tablet-db [--discard-unsent] --seed 出力フォルダ < 管理者パスワードのハッシュ"},
    {Msg::TabletSchemaLine, "db/schema.sql の表 {1} に読めない行があります: 「{2}」"},
    {Msg::TabletSchemaMissing, "db/schema.sql に次の表がありません: {1}"},
    {Msg::TabletSeedUnterminated, "db/seed.sql の {1} への INSERT 文が終わっていません。"},
    {Msg::TabletServer, "データベース「{1}」を読み込めません（{2}）。"},
    {Msg::TabletNoDatabase, "そのデータベースまたはアカウントがありません"},
    {Msg::TabletAdminHash,
     "標準入力には admin のパスワードのハッシュ（$argon2id$ で始まる Argon2id の形）を渡して"
     "ください。"},
    {Msg::TabletFolder,
     "{1}\n他のアカウントが中身を入れ替えられる場所には保存できません。自分だけが書き込めるフォルダ"
     "を選んでください。"},
    {Msg::TabletWrite,
     "タブレットのファイルを作れませんでした（{1}）。前のファイルはそのままです。"},
    {Msg::TabletUnreadable,
     "{1} を読み込めないため（{2}）、サーバーにない記録が入っているかどうかがわかりません。\n"
     "ZENTManager の「タブレット取込」で記録を取り込むか、ファイルを別の場所に移してください。"
     "--discard-unsent を付けると、それでも作り直します。"},
    {Msg::TabletUnsent,
     "{1} には、サーバーにない記録があります:\n{2}\n"
     "先に取り込んでください: ZENTManager "
     "で「タブレット取込」を押し、このファイルを選んで「取り込み」を"
     "押してから、もう一度ファイルを作ってください。\n"
     "記録を捨てて作り直すには: make-tablet-db --discard-unsent ..."},
    {Msg::TabletReplacingUnreadable, "読み込めない {1} を作り直します（{2}）。"},
    {Msg::TabletLeftOut,
     "ZENTManager の「タブレット取込」が取り込まなかった記録です（サーバーにはなく、新しいファイル"
     "にも入りません）:\n{1}"},
    {Msg::TabletDiscarding, "{1} を作り直します。サーバーにない次の記録は失われます:\n{2}"},
    {Msg::TabletNotShown,
     "クライアントで表示できない文字（〓 と表示されます）があります。ZENTManager で直してください: "
     "{1}"},
    {Msg::TabletCopied, "コピーした記録: {1}"},
    {Msg::TabletDamaged, "ファイルが壊れているか、途中までしか読めません"},
    {Msg::TabletRecords, "{1} {2} 件"},
    {Msg::TabletReason, "{1}（{2}）の{3}"},
    {Msg::TabletServerFault, "サーバーでの処理に失敗しました"},
    {Msg::TabletSqliteDamaged, "ファイルが壊れているか、タブレットのファイルではありません"},
    {Msg::TabletSqliteBusy, "ほかのプログラムが使用中です"},
    {Msg::TabletSqliteReadOnly, "読み取り専用です"},
    {Msg::TabletSqliteFull, "ディスクがいっぱいか、書き込める大きさを超えました"},
    {Msg::TabletSqliteCantOpen, "ファイルを開けません"},
    {Msg::TabletSqliteIo, "ファイルの読み書きに失敗しました"},
    {Msg::TabletSqliteOther, "SQLite のエラー"},
    {Msg::KitPassphrase, "回復キットの合言葉: "},
    {Msg::KitPassphraseAgain, "確認のため、同じ合言葉をもう一度: "},
    {Msg::KitPassphraseShort, "合言葉は {1} 文字以上にしてください。回復キットは書いていません。"},
    {Msg::KitPassphraseDiffers, "二度入力した合言葉が違います。回復キットは書いていません。"},
    {Msg::KitNoCa,
     "この機械には設置の認証局の鍵({1})"
     "がありません。回復キットは、認証局を持つサーバーの機械で書くか、回復キットから戻してください("
     "scripts/network restore-kit ファイル)。"},
    {Msg::KitWritten,
     "回復キットを「{1}」に書きました(合言葉で暗号化してあります)"
     "。\n中身は設置の認証局の鍵、取り消した証明書の一覧、管理の状態、データベース管理者のパスワー"
     "ドです。このファイルを USB "
     "メモリなどに移し、この機械からは消してください。どの機械にも置かず、鍵のかかる場所にしまいま"
     "す。合言葉は別の紙に控えてください。\nサーバーのディスクが壊れたとき、これがないと新しいスタ"
     "ンバイも新しいサーバーの証明書も作れません。"},
    {Msg::KitNotYet,
     "回復キットはまだ書かれていません。サーバーのディスクが壊れたときのために、合言葉を決めて書い"
     "てください: scripts/network kit ファイル名(USB メモリに書いてもかまいません)"},
    {Msg::KitWrongPassphrase, "回復キット「{1}」の合言葉が違います。何も変えていません。"},
    {Msg::KitDamaged,
     "回復キット「{1}」は壊れています(中身が変わっています)"
     "。何も変えていません。ほかの控えを使ってください。"},
    {Msg::KitCut,
     "回復キット「{1}」は途中で切れています(コピーの途中で USB "
     "メモリを抜いたなど)。何も変えていません。ほかの控えを使ってください。"},
    {Msg::KitNotKit, "「{1}」は回復キットではありません。何も変えていません。"},
    {Msg::KitOtherCa,
     "この機械には別の設置の認証局があります(回復キット「{1}」とは違う設置です)"
     "。何も変えていません。"},
    {Msg::KitRestored, "回復キットから戻しました: {1}"},
    {Msg::KitRestoredNext,
     "回復キットはこの機械にはもう要りません。USB メモリに戻してしまってください。"},
    {Msg::EngineReplaceNotServer,
     "この機械は今、書き込みを受けるサーバーではありません。standby replace "
     "は、今サーバーになっている機械で実行してください(scripts/standby status で分かります)。"},
    {Msg::EngineReplaceNoKit,
     "この機械には設置の認証局の鍵がありません。先に回復キットを戻してください: scripts/network "
     "restore-kit 回復キットのファイル"},
    {Msg::EngineReplaceAlive,
     "機械「{1}"
     "」はまだエンジンから見えています。動いている機械は置き換えません。その機械が本当に壊れたとき"
     "だけ実行してください。"},
    {Msg::EngineReplaced,
     "エンジンから壊れた機械「{1}」を外しました。\n監視役の機械の参加ファイル: {2}\n  "
     "監視役の機械で実行: scripts/standby make "
     "このファイル\n新しいスタンバイの機械「{3}」の参加ファイル: {4}\n  "
     "監視役の機械で済ませてから、新しい機械で実行: scripts/standby make このファイル"},
    {Msg::EngineNodeAdded,
     "監視役の機械に、スタンバイの機械「{1}」({2})を入れました。次に、その機械で scripts/standby "
     "make を実行してください。"},
    {Msg::EngineCertificateIssued,
     "機械「{1}」のエンジンの証明書を、アドレス {2} で作りました。"
     "ファイル「{3}」をその機械へ持って行き、そこで実行してください: "
     "scripts/standby make このファイル"},
    {Msg::EngineCertificateTaken, "この機械のエンジンの証明書を新しくしました(アドレス: {1})。"},
    {Msg::EngineNotOtherMachine,
     "「{1}」はこのサーバーのスタンバイの機械でも監視役の機械でもありません。エンジンの機械: {2}"},
    {Msg::KitAgain,
     "スタンバイの組み方が変わりました。回復キットを書き直して、古いキットと取り替えてください: "
     "scripts/network kit ファイル名"},
    {Msg::KitExists,
     "「{1}"
     "」はもうあります。回復キットはほかのファイルの上には書きません。別のファイル名を指定してくだ"
     "さい。"},
    {Msg::EngineMonitorAlive,
     "監視役の機械はまだ答えています。動いている監視役は置き換えません。何も変えていません。"
     "監視役の機械が本当に壊れたときだけ実行してください。"},
    {Msg::EngineNewMonitorNotServer,
     "この機械のデータベースは今、書き込みを受けていません(スタンバイです)。何も変えていません。"
     "standby new-monitor は、今サーバーになっている機械で実行してください。"},
    {Msg::EngineNewMonitorMade,
     "新しい監視役の機械「{1}」({2})の参加ファイルと、データの機械二台のファイルを作りました"
     "(どれにもパスワードが入っています)。\n"
     "  新しい監視役の機械用: {3}\n"
     "  この機械(サーバー)用: {4}\n"
     "  スタンバイの機械用:   {5}\n"
     "次の順に進めてください(その間も保存は続きます):\n"
     "  1. 新しい監視役の機械で: scripts/standby make {1}.solvane-join、続けて scripts/run\n"
     "  2. この機械(サーバー)で: scripts/standby make {6}\n"
     "  3. スタンバイの機械で:   scripts/standby make {7}\n"
     "ファイルを持って行ったら、この機械に残った写しは消してください。"},
    {Msg::EngineMonitorMoved, "この機械のエンジンは、これから新しい監視役({1})の指示で動きます。"},
    {Msg::EngineMoveMonitor,
     "「{1}」は監視役の機械です。監視役のアドレスが変わったときは、その機械の var/ "
     "を消してから、今サーバーになっている機械で scripts/standby new-monitor 名前 "
     "新しいアドレス を実行します。何も変えていません。"},
    {Msg::EngineMoveNotServer,
     "この機械は今、書き込みを受けるサーバーではありません。standby move "
     "は、今サーバーになっている機械で実行してください(scripts/standby status "
     "で分かります)。サーバーの機械のアドレスが変わるときは、先に scripts/standby switchover "
     "でスタンバイにしてから、もう一台で実行します。何も変えていません。"},
    {Msg::EngineMoveNotStandby,
     "「{1}」はこのサーバーのスタンバイの機械ではありません。エンジンの機械: {2}"},
    {Msg::EngineMoveDone,
     "エンジンはもう機械「{1}」をアドレス {2} で見つけています。何も変えていません。"},
    {Msg::EngineMoveMonitorFirst,
     "監視役の機械で、先に監視役用のファイルで scripts/standby make "
     "を実行してから、もう一度実行してください。"},
    {Msg::EngineMoved,
     "スタンバイの機械「{1}」を新しいアドレス {2} でエンジンに知らせるファイルを二つ作りました"
     "(どちらにもパスワードが入っています)。\n"
     "  監視役の機械用:     {3}\n"
     "  スタンバイの機械用: {4}\n"
     "次の順に進めてください(その間も保存は続きます):\n"
     "  1. 監視役の機械で:     scripts/standby make {5}\n"
     "  2. スタンバイの機械で: scripts/standby make {6}\n"
     "ファイルを持って行ったら、この機械に残った写しは消してください。"},
    {Msg::HostsTaken,
     "サーバーの機械のアドレスが変わったので、この機械のプログラムのつなぎ先を新しくしました: "
     "{1}"},
};
static_assert(std::size(kTexts) == static_cast<size_t>(Msg::kCount), "every text once");

constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kTexts); ++i)
        if (static_cast<size_t>(kTexts[i].first) != i) return false;
    return true;
}
static_assert(InOrder(), "the catalogue lists the texts in the order of Msg");

}  // namespace

const char* RawText(Msg id) { return kTexts[static_cast<size_t>(id)].second; }

std::string Text(Msg id, std::initializer_list<std::string> values) {
    std::string out = RawText(id);
    size_t n = 1;
    for (const std::string& v : values) {
        const std::string mark = "{" + std::to_string(n++) + "}";
        for (size_t at = out.find(mark); at != std::string::npos;
             at = out.find(mark, at + v.size()))
            out.replace(at, mark.size(), v);
    }
    return out;
}

}  // namespace admin
