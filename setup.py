"""The Python package's build for pip: configures the project with CMake
(the library and the module only), installs it into a staging folder laid
out so that the module finds libtervolin.so beside it ($ORIGIN), and puts
the two into the wheel. The version is the project's, from CMakeLists.txt.
Extra CMake options: the environment variable CMAKE_ARGS."""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Tervolin VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        stage = build / "stage"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DTERVOLIN_PYTHON=ON", f"-DTERVOLIN_PYTHON_EXECUTABLE={sys.executable}",
            "-DTERVOLIN_BUILD_TESTS=OFF", "-DTERVOLIN_BUILD_BENCH=OFF",
            "-DTERVOLIN_BUILD_APPS=OFF",
            # The package folder doubles as the library folder: the module's
            # run path is then $ORIGIN.
            "-DTERVOLIN_PYTHON_INSTALL_DIR=python", "-DCMAKE_INSTALL_LIBDIR=python/tervolin",
        ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "-j", jobs], check=True)
        if stage.exists():
            shutil.rmtree(stage)
        subprocess.run(["cmake", "--install", str(build), "--prefix", str(stage)], check=True)
        package = stage / "python" / "tervolin"
        module = next(package.glob("_tervolin*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(module, target)
        # Only the file of the library's soname (what the module asks for);
        # the development link and the versioned file are not needed.
        soname = next(p for p in package.glob("libtervolin.so.*") if p.name.count(".") == 2)
        shutil.copyfile(soname.resolve(), target.parent / soname.name)


setup(version=project_version(), ext_modules=[Extension("tervolin._tervolin", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
