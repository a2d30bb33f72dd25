# No first line that names an interpreter: the system cannot run this file itself.
echo this file was run as a script
