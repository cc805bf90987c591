{ Who is greeted; part of the greeting library, not of the language's runtime. }
unit Audience library;

{$mode objfpc}{$H+}

interface

function Everyone: string;
function LibraryVersion: string; library;

implementation

function Everyone: string;
begin
  Result := 'world';
end;

function LibraryVersion: string;
begin
  Result := '1.0';
end;

end.
