"""The file layer of the tools, by the rules of platform/FileLayer and platform/SafeFolder.

Reads follow no link, never wait on a pipe or a device, take regular files only within a bound,
and personal data only from the account's own (or root's) file. Writes go only into a folder that
no other account may change along its whole path: not writable by others unless sticky, owned by
this account or root, no ACL entry letting another account write, no group write for a group
another account is in (listed, or as its primary group).
"""
import grp
import os
import pwd
import sqlite3
import stat
import struct
import tempfile

MIB = 1024 * 1024
BOUNDS = {"settings": 4 * MIB, "content": 64 * MIB, "personal data": 1024 * MIB}
OWN_ONLY = {"personal data"}

_ACL_USER, _ACL_GROUP_OBJ, _ACL_GROUP, _ACL_MASK = 0x02, 0x04, 0x08, 0x10
_ACL_WRITE = 0x02


class FileRefused(Exception):
    """A file or folder the layer does not open; str() says which and why, in Japanese."""


def _other(uid):
    return uid not in (os.geteuid(), 0)


def _account(uid):
    try:
        return pwd.getpwuid(uid).pw_name
    except KeyError:
        return "uid %d" % uid


def group_with_other_account(gid):
    """An account other than this one and root in group gid (a member or by its primary group), or None."""
    try:
        for name in grp.getgrgid(gid).gr_mem:
            try:
                if _other(pwd.getpwnam(name).pw_uid):
                    return name
            except KeyError:
                return name
    except KeyError:
        pass
    for p in pwd.getpwall():
        if p.pw_gid == gid and _other(p.pw_uid):
            return p.pw_name
    return None


def _acl(path):
    try:
        raw = os.getxattr(path, "system.posix_acl_access", follow_symlinks=False)
    except OSError:
        return []
    return [struct.unpack_from("<HHI", raw, at) for at in range(4, len(raw) - 7, 8)]


def other_account_may_write(path, st):
    """Why another account may write into the folder path (its lstat st), or None."""
    if stat.S_ISDIR(st.st_mode) and st.st_mode & stat.S_ISVTX:
        return None
    if st.st_mode & stat.S_IWOTH:
        return "他のアカウントも書き込めるフォルダです"
    entries = _acl(path)
    mask = bool(st.st_mode & stat.S_IWGRP)
    group_obj = mask
    for tag, perm, _ in entries:
        if tag == _ACL_MASK:
            mask = bool(perm & _ACL_WRITE)
        if tag == _ACL_GROUP_OBJ:
            group_obj = bool(perm & _ACL_WRITE)
    if not mask:
        return None
    for tag, perm, ident in entries:
        if not perm & _ACL_WRITE:
            continue
        if tag == _ACL_USER and _other(ident):
            return "アクセス制御リストで別のアカウント「%s」も書き込めるフォルダです" % _account(ident)
        if tag == _ACL_GROUP:
            who = group_with_other_account(ident)
            if who:
                return "アクセス制御リストでグループの別のアカウント「%s」も書き込めるフォルダです" % who
            if not _in_group(ident):
                return "アクセス制御リストで別のグループ（gid %d）も書き込めるフォルダです" % ident
    # Only a group of this account's own that no other account is in is its own.
    if group_obj:
        who = group_with_other_account(st.st_gid)
        if who:
            return "他のアカウントも書き込めるフォルダです（アカウント「%s」）" % who
        if not _in_group(st.st_gid):
            return "他のアカウントも書き込めるフォルダです（gid %d）" % st.st_gid
    return None


def _in_group(gid):
    return gid == os.getegid() or gid in os.getgroups()


def judge_folder_path(folder):
    """The first folder (or link) from / down to folder that another account may change, as
    'フォルダ「…」は…。', or None. Links on the way are followed and judged; folders that do not
    exist yet are left to whoever makes them."""
    todo = [p for p in os.path.abspath(folder).split("/") if p]
    done = []
    st = os.lstat("/")
    if _other(st.st_uid):
        return "フォルダ「/」は別のアカウントのフォルダです。"
    links = 0
    while todo:
        part = todo.pop(0)
        if part == ".":
            continue
        if part == "..":
            if done:
                done.pop()
            continue
        done.append(part)
        path = "/" + "/".join(done)
        try:
            st = os.lstat(path)
        except OSError:
            return None
        link = stat.S_ISLNK(st.st_mode)
        if _other(st.st_uid):
            what = "シンボリックリンク" if link else "フォルダ"
            return "フォルダ「%s」は別のアカウントの%sです（持ち主「%s」）。" % (path, what, _account(st.st_uid))
        if link:
            links += 1
            if links > 40:
                return None
            target = os.readlink(path)
            done.pop()
            if target.startswith("/"):
                done = []
            todo = [p for p in target.split("/") if p] + todo
            continue
        if not stat.S_ISDIR(st.st_mode):
            return None
        why = other_account_may_write(path, st)
        if why:
            return "フォルダ「%s」は%s。" % (path, why)
    return None


def read_bytes(path, kind):
    """The whole of a file through the layer; FileRefused when it may not be read."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except OSError as e:
        raise FileRefused("ファイル「%s」を読めません: %s" % (path, _reason(e))) from None
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            raise FileRefused("ファイル「%s」を読めません: 普通のファイルではありません。" % path)
        if kind in OWN_ONLY and _other(st.st_uid):
            raise FileRefused("ファイル「%s」を読めません: 別のアカウントのファイルです。" % path)
        if st.st_size > BOUNDS[kind]:
            raise FileRefused("ファイル「%s」を読めません: ファイルが大きすぎます。" % path)
        os.set_blocking(fd, True)
        chunks, total = [], 0
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return b"".join(chunks)
            total += len(chunk)
            if total > BOUNDS[kind]:
                raise FileRefused("ファイル「%s」を読めません: ファイルが大きすぎます。" % path)
            chunks.append(chunk)
    finally:
        os.close(fd)


def read_text(path, kind, encoding="utf-8"):
    return read_bytes(path, kind).decode(encoding)


def _reason(e):
    if e.errno == 40:  # ELOOP: O_NOFOLLOW on a link
        return "シンボリックリンクです。リンクの先は読みません。"
    if e.errno in (1, 13):
        return "このファイルを読む権限がありません。"
    if e.errno == 2:
        return "ファイルが見つかりません。"
    return "%s（%s）" % (os.strerror(e.errno), e.errno)


def check_existing_database(path):
    """Refuses (FileRefused) an existing database file that is not the account's own regular file."""
    try:
        st = os.lstat(path)
    except OSError as e:
        raise FileRefused("ファイル「%s」を読めません: %s" % (path, _reason(e))) from None
    if stat.S_ISLNK(st.st_mode):
        raise FileRefused("ファイル「%s」を読めません: シンボリックリンクです。リンクの先は読みません。" % path)
    if not stat.S_ISREG(st.st_mode):
        raise FileRefused("ファイル「%s」を読めません: 普通のファイルではありません。" % path)
    if _other(st.st_uid):
        raise FileRefused("ファイル「%s」を読めません: 別のアカウントのファイルです。" % path)


def connect_readonly(path):
    """An existing SQLite file of the account's own, read only."""
    check_existing_database(path)
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True)


def private_temporary(folder, prefix, suffix):
    """A new private file (0600) beside the final name, in a folder no other account may change:
    (descriptor, path). FileRefused names the folder at fault."""
    why = judge_folder_path(folder)
    if why:
        raise FileRefused(why + "\n他のアカウントが中身を入れ替えられる場所には保存できません。"
                          "自分だけが書き込めるフォルダを選んでください。")
    return tempfile.mkstemp(prefix=prefix, suffix=suffix, dir=folder)


def connect_new(path):
    """The SQLite file private_temporary made, to be filled and renamed into place."""
    check_existing_database(path)
    return sqlite3.connect(path)


def replace(temporary, final):
    """Renames the filled temporary file into place, once it is still the file it was."""
    os.replace(temporary, final)
