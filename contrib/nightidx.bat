@echo off
rem NIGHTIDX.BAT: rebuild PHONE.IDX for Quilmore and keep the last good one.
rem PROBOARD is the BBS home directory, ending in a backslash.
if "%PROBOARD%"=="" set PROBOARD=C:\PB\
if exist %PROBOARD%PHONE.BAK del %PROBOARD%PHONE.BAK
if exist %PROBOARD%PHONE.IDX copy %PROBOARD%PHONE.IDX %PROBOARD%PHONE.BAK > NUL
PHONEIDX > %PROBOARD%PHONEIDX.ERR
if errorlevel 1 goto failed
del %PROBOARD%PHONEIDX.ERR
goto end
:failed
rem A run that fails after creating PHONE.IDX leaves only part of an index.
if exist %PROBOARD%PHONE.BAK copy %PROBOARD%PHONE.BAK %PROBOARD%PHONE.IDX > NUL
echo PHONEIDX failed; the last good PHONE.IDX is kept. Its message:
type %PROBOARD%PHONEIDX.ERR
:end
