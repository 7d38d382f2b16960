"""What the structure checks (check-seams, check-layering, check-links) learn
of each file, computed once per file and kept across runs.

An index is one pickle in the cache folder the check gives (its build
folder's check-cache; none: nothing is kept), holding for every file what the
check computed from it, keyed by the file's modification and change times and size. The
whole index is dropped when the code that computed it changes (the check's
own source and this module), and an index that cannot be read is started
afresh; the files a run does not look up leave it. Writing goes through a
temporary file, so a check running beside another never reads half an index.
"""
import hashlib
import os
import pickle
import tempfile


def build_cache_folder(root):
    """The cache folder of a source tree: its build folder's check-cache, or
    None when the tree has no build folder (a fixture tree)."""
    build = os.path.join(root, "build")
    return os.path.join(build, "check-cache") if os.path.isdir(build) else None


class FileIndex:
    def __init__(self, folder, name, code_files):
        self.path = os.path.join(folder, name + ".pickle") if folder else None
        digest = hashlib.sha1()
        for code in list(code_files) + [__file__]:
            with open(code, "rb") as f:
                digest.update(f.read())
        self.version = digest.hexdigest()
        self.entries, self.kept, self.changed = {}, {}, False
        if self.path is None:
            return
        try:
            with open(self.path, "rb") as f:
                version, entries = pickle.load(f)
            if version == self.version:
                self.entries = entries
        except (OSError, EOFError, ValueError, TypeError, pickle.UnpicklingError, AttributeError, ImportError):
            self.entries = {}

    @staticmethod
    def stamp(full):
        try:
            status = os.stat(full)
        except OSError:
            return None
        # The change time too: a copy that keeps the modification time
        # and size still counts as changed.
        return status.st_mtime_ns, status.st_ctime_ns, status.st_size, status.st_ino

    def lookup(self, key, full):
        """What was kept for the file, or None when it changed since (or is
        new); the file's stamp is remembered for store."""
        stamp = self.stamp(full)
        entry = self.entries.get(key)
        if stamp is not None and entry is not None and entry[0] == stamp:
            self.kept[key] = entry
            return entry[1]
        self.kept[key] = (stamp, None)
        return None

    def store(self, key, value):
        stamp = self.kept.get(key, (None, None))[0]
        if stamp is not None:
            self.kept[key] = (stamp, value)
            self.changed = True

    def save(self):
        """Writes the entries of this run's files, when any changed or left."""
        if self.path is None:
            return
        kept = {key: entry for key, entry in self.kept.items() if entry[0] is not None and entry[1] is not None}
        if not self.changed and kept.keys() == self.entries.keys():
            return
        temporary = None
        try:
            os.makedirs(os.path.dirname(self.path), exist_ok=True)
            handle, temporary = tempfile.mkstemp(dir=os.path.dirname(self.path), prefix=".index-")
            with os.fdopen(handle, "wb") as f:
                pickle.dump((self.version, kept), f, protocol=pickle.HIGHEST_PROTOCOL)
            os.replace(temporary, self.path)
        except OSError:
            # An index that cannot be written only costs the next run time.
            if temporary is not None and os.path.exists(temporary):
                os.unlink(temporary)
